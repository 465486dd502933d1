#pragma once

#include <QPointer>

class QWidget;

namespace ostrim {

class Navigator;

// A handle to whichever navigator currently uses it. Views that sit above a navigator
// open their dialogs through it and do nothing while it has no navigator.
class NavigatorKey {
public:
    Navigator* navigator() const { return _navigator.data(); }
    // The navigator as a dialog context, or nullptr before one exists.
    QWidget* currentWidget() const;
    // The newest navigator wins; an older one going away later leaves it in place.
    void attach(Navigator* navigator) { _navigator = navigator; }

private:
    QPointer<Navigator> _navigator;
};

} // namespace ostrim
