#include "shared/widgets/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

#include "shared/widgets/focus_succession.h"

namespace ostrim::detail {

KeyboardFocus::KeyboardFocus(QWidget* owner, QWidget* repaint)
    : QObject(owner), _repaint(repaint ? repaint : owner)
{
    owner->installEventFilter(this);
    followFocusSuccession();
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup (the select's list) or another window took the focus for a while: coming
        // back shows the ring as it was.
        const bool passing = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        if (event->type() == QEvent::FocusIn && !passing) {
            _shown = isKeyboardFocusReason(reason);
        } else if (event->type() == QEvent::FocusOut && !passing) {
            _shown = false;
        }
        _repaint->update();
    }
    return QObject::eventFilter(watched, event);
}

bool isKeyboardFocusReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace ostrim::detail
