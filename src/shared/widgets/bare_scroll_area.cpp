/*
 * Wraps a content widget in a vertical scroll area that paints nothing itself; the order matters,
 * as the fills are cleared only after the content is set.
 */
#include "shared/widgets/bare_scroll_area.h"

#include <QFrame>
#include <QScrollArea>
#include <QWidget>

namespace ostrim::detail {

QScrollArea* bareScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area owns the content from here on.
    scroll->setWidget(content);
    // After setWidget, which turns the content's fill on.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace ostrim::detail
