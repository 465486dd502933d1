#pragma once

#include <optional>

#include <QPixmap>
#include <QSize>
#include <QString>

#include "features/messages/presentation/message_list_view.h"
#include "features/messages/presentation/message_row.h"

namespace ostrim {

// The pictures of the rows, through the shared loader: decoded and scaled off the UI thread
// to the boxes they fill. An arrival repaints only the rows that show it; a size learnt for
// an image the message gave none lays out again the rows that show that image (what is seen
// stays where it is).
class MessageListView::Pictures : public detail::RowPictures {
public:
    explicit Pictures(MessageListView* view);

    QPixmap picture(const QString& url, QSize size, bool round, qreal cornerRadius) override;
    std::optional<QSize> naturalSize(const QString& url) override;

private:
    MessageListView* _view;
};

} // namespace ostrim
