#pragma once

#include <QPoint>
#include <QString>

#include "core/state/container.h"
#include "features/messages/presentation/message_row.h"

class QWidget;

namespace ostrim::detail {

class MessageListRows;
class MessageListScroll;

// What pressing a part of a row does, by mouse or keyboard: retry and dismiss a failed send,
// toggle or add a reaction, reply, the message's and the author's menus, and links.
class MessageRowActions {
public:
    // Menus and dialogs open over `view`.
    MessageRowActions(state::Container& container, QString channelId, const MessageListRows& rows,
                      const MessageListScroll& scroll, QWidget& view, QWidget& viewport);

    const QString& channelId() const { return _channelId; }
    void activate(int index, RowPart part, int item, QPoint globalPos);
    void openMessageMenu(int index, QPoint globalPos, bool fromKeyboard = false);
    void openUserMenu(int index, QPoint globalPos);
    // Opens a link of row `index` in the browser; first asks, showing where it really goes,
    // when the text it shows reads as another address.
    void followLink(int index, const QString& href);
    void openReactionPicker(int index);

private:
    state::Container& _container;
    QString _channelId;
    const MessageListRows& _rows;
    const MessageListScroll& _scroll;
    QWidget& _view;
    QWidget& _viewport;
};

} // namespace ostrim::detail
