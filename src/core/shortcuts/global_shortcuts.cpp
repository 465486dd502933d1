#include "core/shortcuts/global_shortcuts.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ostrim {

GlobalShortcuts::GlobalShortcuts(QWidget* child, IntentHandler perform, QWidget* parent)
    : QWidget(parent), _child(child), _perform(std::move(perform))
{
    setObjectName(QStringLiteral("globalShortcuts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
    // Every key press of the application passes here first, so that a global key is taken
    // before the focused widget can act on it.
    QCoreApplication::instance()->installEventFilter(this);
}

GlobalShortcuts::~GlobalShortcuts()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool GlobalShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || event == _forwarding) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == window()) {
        // With the focus nowhere below this view the window itself gets the keys.
        QWidget* focus = window()->focusWidget();
        if ((!focus || !isAncestorOf(focus)) && handleKey(*key)) {
            key->accept();
            return true;
        }
    } else if (auto* target = qobject_cast<QWidget*>(watched); target && target != this && isAncestorOf(target)
                                                               && intentForKey(key->key(), key->modifiers())) {
        return takeGlobalKey(target, key);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Qt's own editing and scrolling widgets bind keys that are global keys here: a text
// field's Ctrl+K deletes to the end of the line, a scroll area takes the arrows whatever the
// modifiers. Those bindings give way.
bool isStockKeyTaker(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSpinBox*>(w)
           || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w);
}

// Whether a screen keeps the key for itself, the standard way: by accepting its
// ShortcutOverride (the settings page's Ctrl+F searches the page).
bool claimsKey(QWidget* w, const QKeyEvent& key)
{
    if (isStockKeyTaker(w)) {
        return false;
    }
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                    key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
    claim.ignore();
    static_cast<QObject*>(w)->event(&claim);
    return claim.isAccepted();
}

} // namespace

bool GlobalShortcuts::takeGlobalKey(QWidget* target, QKeyEvent* key)
{
    if (claimsKey(target, *key)) {
        return false;
    }
    // A screen around the focused widget that claims the key gets it first, as if the
    // focused widget had passed it on.
    for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (claimsKey(w, *key)) {
            _forwarding = key;
            key->ignore();
            QCoreApplication::sendEvent(w, key);
            _forwarding = nullptr;
            return true;
        }
    }
    if (!handleKey(*key)) {
        return false;
    }
    key->accept();
    return true;
}

void GlobalShortcuts::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GlobalShortcuts::handleKey(const QKeyEvent& event)
{
    const std::optional<AppIntent> intent = intentForKey(event.key(), event.modifiers());
    if (!intent) {
        return false;
    }
    if (!event.isAutoRepeat() || repeatsWhileHeld(*intent)) {
        perform(*intent);
    }
    return true;
}

void GlobalShortcuts::perform(const AppIntent& intent)
{
    if (_perform) {
        _perform(intent);
    }
}

} // namespace ostrim
