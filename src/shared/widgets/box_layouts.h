#pragma once

#include <QList>

class QWidget;

namespace ostrim {

// A row of widgets without margins, each centred in the row's height; the row ends in a
// stretch unless `stretchLast` is false.
QWidget* hbox(const QList<QWidget*>& items, int spacing, bool stretchLast = true);
// A column of widgets without margins.
QWidget* vbox(const QList<QWidget*>& items, int spacing);
// The loading body of a dialog: a spinner centred with `margin` around it.
QWidget* paddedSpinner(int margin = 32);

} // namespace ostrim
