#pragma once

#include <QObject>
#include <Qt>

class QEvent;
class QWidget;

namespace ostrim::detail {

// Whether the focus ring shows on a control: while it has focus that came from keyboard
// navigation (Tab, Backtab, the arrow keys of a group), kept from the owner's focus events.
// Focus that leaves for a popup or another window and comes back keeps the ring it had.
class KeyboardFocus : public QObject {
public:
    // `repaint` is what draws the ring, when not the owner (a scroll area's viewport).
    explicit KeyboardFocus(QWidget* owner, QWidget* repaint = nullptr);
    bool shown() const { return _shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _repaint;
    bool _shown = false;
};

// Whether a focus change should show the focus ring (keyboard navigation only).
bool isKeyboardFocusReason(Qt::FocusReason reason);

} // namespace ostrim::detail
