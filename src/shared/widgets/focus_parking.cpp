#include "shared/widgets/focus_parking.h"

#include <QApplication>
#include <QMetaObject>
#include <QObject>

#include "shared/widgets/keyboard_focus.h"

namespace ostrim::detail {

namespace {

// What a rebuilt control has in common with the one it replaces: its kind and its object name,
// or its accessible name when it has no object name (a link's text may change as it is used).
QString identityOf(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('\n')
           + (w->objectName().isEmpty() ? w->accessibleName() : w->objectName());
}

bool usable(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

} // namespace

void FocusParking::park()
{
    QWidget* focused = QApplication::focusWidget();
    if (!_view || !focused || focused == _view || !_view->isAncestorOf(focused)) {
        return;
    }
    _parked = focused;
    _identity = identityOf(focused);
    parkOn(focused);
}

void FocusParking::parkOn(QWidget* focused)
{
    _ring = false;
    for (QObject* child : focused->children()) {
        if (auto* tracker = dynamic_cast<KeyboardFocus*>(child)) {
            _ring = tracker->shown();
        }
    }
    _view->setFocus(Qt::OtherFocusReason);
}

void FocusParking::takeOver(QWidget* from, QWidget* control)
{
    QWidget* focused = QApplication::focusWidget();
    if (!_view || !from || !focused || (focused != from && !from->isAncestorOf(focused))) {
        return;
    }
    _parked = control;
    // No control has an empty kind: without one, the first usable control takes it.
    _identity = control ? identityOf(control) : QStringLiteral("\n");
    parkOn(focused);
    restore();
}

QWidget* FocusParking::twin() const
{
    // The control itself once it is usable again; after a rebuild, the usable one built in
    // its place.
    if (_parked) {
        return usable(_parked) ? _parked.data() : nullptr;
    }
    for (QWidget* w : _view->findChildren<QWidget*>()) {
        if (usable(w) && identityOf(w) == _identity) {
            return w;
        }
    }
    return nullptr;
}

void FocusParking::restore()
{
    if (!_view || QApplication::focusWidget() != _view || _identity.isEmpty()) {
        _parked = nullptr;
        _identity.clear();
        return;
    }
    const Qt::FocusReason reason = _ring ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (QWidget* back = twin()) {
        _parked = nullptr;
        _identity.clear();
        back->setFocus(reason);
        return;
    }
    // Still there (busy or hidden for a while), or built again but not usable yet: the focus
    // waits.
    bool waits = !_parked.isNull();
    for (QWidget* w : _view->findChildren<QWidget*>()) {
        waits = waits || (w->isVisible() && identityOf(w) == _identity);
    }
    if (waits) {
        return;
    }
    for (QWidget* w = _view->nextInFocusChain(); w && w != _view; w = w->nextInFocusChain()) {
        if (_view->isAncestorOf(w) && usable(w) && (w->focusPolicy() & Qt::TabFocus)) {
            _identity.clear();
            w->setFocus(reason);
            return;
        }
    }
    // Nothing in the view can take it yet: it waits there for the next change.
}

} // namespace ostrim::detail
