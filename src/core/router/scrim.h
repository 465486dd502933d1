#pragma once

#include <QColor>

class QWidget;

namespace ostrim::detail {

// The colour laid over the screen below an open dialog, from the widget's theme.
QColor scrimColor(const QWidget* widget);

} // namespace ostrim::detail
