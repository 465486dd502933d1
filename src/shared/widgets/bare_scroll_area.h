#pragma once

#include <QScrollArea>

class QWidget;

namespace ostrim::detail {

// A vertical scroll area around `content` without frame or background of its own: what lies
// under it shows through the viewport and the content. It is no stop of the Tab chain (what
// it holds is) and never scrolls sideways: the content takes the viewport's width.
QScrollArea* bareScrollArea(QWidget* content, QWidget* parent = nullptr);

} // namespace ostrim::detail
