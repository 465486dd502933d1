#pragma once

#include <QSize>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

// "Search or jump to" with its Ctrl K caps in the title bar: a click opens the command
// palette. A kit button kept out of the Tab chain.
class SearchAffordance : public Pressable {
    Q_OBJECT
public:
    explicit SearchAffordance(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(260, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
