#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace ostrim::detail {

// Keeps the keyboard focus within a view while the control that has it is disabled or hidden
// for a while (a button that waits for its answer, a list reloading): the focus waits on the
// view itself and goes back to the control once it is usable again, with its ring if it had
// one. A view that rebuilds its controls gets the focus back on the new control of the same
// kind and object name (or accessible name, without one); when there is none, on its first
// usable control, and while it has none (a spinner while it loads), the focus waits on the
// view for a later change. If the user moved the focus elsewhere meanwhile, nothing is taken
// back.
class FocusParking {
public:
    explicit FocusParking(QWidget* view) : _view(view) {}
    // Before disabling or hiding: parks the focus when it is inside the view.
    void park();
    // The view built its controls anew: the parked one is gone for good, and its successor is
    // the new control of the same kind and name.
    void replaced() { _parked = nullptr; }
    // After a change: gives the focus back once the control is usable (call it after every
    // change; until then the focus keeps waiting).
    void restore();
    // A focus inside `from`, a view about to give way to this one (hidden or dropped), waits
    // here and goes to `control` or, without one, to the first usable control of this view,
    // now or once it has one.
    void takeOver(QWidget* from, QWidget* control = nullptr);

private:
    QWidget* twin() const;
    void parkOn(QWidget* focused);

    QPointer<QWidget> _view;
    QPointer<QWidget> _parked;
    QString _identity;
    bool _ring = false;
};

} // namespace ostrim::detail
