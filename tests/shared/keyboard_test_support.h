#pragma once

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QHash>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "shared/widgets/color_math.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/widget_test_support.h"

namespace ostrim::test {

// What a screen reader is told while it lives: every event the client sends it, with the
// role and name of what it is about as they were when it was sent.
class AccessibleEventLog {
public:
    struct Entry {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        QObject* object;
    };

    AccessibleEventLog()
    {
        detail::setReaderWatcher([this](QAccessibleEvent* event) {
            QAccessibleInterface* iface = event->accessibleInterface();
            if (iface) {
                entries.append({event->type(), iface->role(), iface->text(QAccessible::Name), iface->object()});
            }
        });
    }
    ~AccessibleEventLog() { detail::setReaderWatcher({}); }
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    // Whether an event of `type` told of something in `role` whose name contains `part`.
    bool told(QAccessible::Event type, QAccessible::Role role, const QString& part) const
    {
        return std::any_of(entries.cbegin(), entries.cend(), [&](const Entry& e) {
            return e.type == type && e.role == role && e.name.contains(part);
        });
    }

    // How many events of `type` told of something in `role` named exactly `name`.
    int times(QAccessible::Event type, QAccessible::Role role, const QString& name) const
    {
        return int(std::count_if(entries.cbegin(), entries.cend(),
                                 [&](const Entry& e) { return e.type == type && e.role == role && e.name == name; }));
    }

    // The names of what was told as a notification shown: what a reader speaks by itself.
    QStringList spoken() const
    {
        QStringList out;
        for (const Entry& e : entries) {
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
                out << e.name;
            }
        }
        return out;
    }

    // What a reader that keeps each name it has read until it is told the name changed (as the
    // desktop's reader library does) speaks of the notifications shown.
    QStringList spokenFromCache() const
    {
        QHash<QObject*, QString> known;
        QStringList out;
        for (const Entry& e : entries) {
            if (!known.contains(e.object) || e.type == QAccessible::NameChanged) {
                known.insert(e.object, e.name);
            }
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
                out << known.value(e.object);
            }
        }
        return out;
    }

    QList<Entry> entries;
};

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

// How far the focus mark at `onMark` stands out from the control's own fill at `onFill`, as
// the window shows them.
inline double markContrast(QWidget* w, QPoint onMark, QPoint onFill)
{
    return contrastRatio(pixelAt(w, onMark), pixelAt(w, onFill));
}

// Whether `w` shows the keyboard's focus ring (its focus came by Tab or Backtab, or was handed
// on as such).
inline bool showsFocusRing(const QWidget* w)
{
    const QObjectList parts = w->children();
    return std::any_of(parts.cbegin(), parts.cend(), [](QObject* part) {
        auto* mark = dynamic_cast<detail::KeyboardFocus*>(part);
        return mark && mark->shown();
    });
}

inline QAccessibleInterface* accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

} // namespace ostrim::test
