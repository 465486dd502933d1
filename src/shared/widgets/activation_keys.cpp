/*
 * An event filter makes Return and Enter click a button in two stages: it claims the key at
 * ShortcutOverride, then clicks on the KeyPress. Space is claimed in the first stage too, but its
 * press passes on to the button.
 */
#include "shared/widgets/activation_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace ostrim::detail {

namespace {

class ReturnClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isActivationPress(static_cast<QKeyEvent*>(event))) {
            // Before any shortcut of the same key (a dialog's Return submits): the focused
            // control takes it.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
                auto* button = static_cast<QAbstractButton*>(watched);
                // Auto-repeat from a held key and presses on a disabled button are swallowed
                // without a click, so they do not travel on to the parent.
                if (!key->isAutoRepeat() && button->isEnabled()) {
                    button->click();
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The button is the filter's parent and deletes it.
void clickOnReturn(QAbstractButton* button) { button->installEventFilter(new ReturnClicks(button)); }

bool isActivationKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isActivationPress(const QKeyEvent* event)
{
    return isActivationKey(event->key()) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace ostrim::detail
