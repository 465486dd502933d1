#pragma once

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "shared/widgets/widget_test_support.h"

namespace ostrim::test {

// A key pressed and released where the keyboard focus is, as a user types it: an open menu
// takes the keys before the focused widget.
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* target = QApplication::activePopupWidget();
    if (!target) {
        target = QApplication::focusWidget();
    }
    if (!target) {
        target = QApplication::activeWindow(); // nothing focused yet: the window takes the key
    }
    if (!target) {
        qWarning("no widget has the keyboard focus for key 0x%x", int(key));
        return;
    }
    QTest::keyClick(target, key, mods);
}

// The contrast ratio of two colours (1 to 21); a mark that is not text needs 3 to be seen.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto lum = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = lum(a);
    const double lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far the focus mark at `onMark` stands out from the control's own fill at `onFill`, as
// the window shows them.
inline double markContrast(QWidget* w, QPoint onMark, QPoint onFill)
{
    return contrastRatio(pixelAt(w, onMark), pixelAt(w, onFill));
}

inline QAccessibleInterface* accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

} // namespace ostrim::test
