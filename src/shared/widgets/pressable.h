#pragma once

#include <QAbstractButton>
#include <QAccessible>

class QPainter;

namespace ostrim::detail {

class KeyboardFocus;

// A painted widget the user presses like a button (a link, a card, a row of a list): it
// takes the keyboard focus, and a click, Space or Return emits clicked. A screen reader
// hears it in the role it is given (a button unless told otherwise) with its accessible
// name, and checked as selected for a list item. Subclasses paint their look and finish
// with paintFocusMark, which draws the kit's ring only while the focus came from the
// keyboard. A checkable one shows the state its owner sets; a press never flips it.
class Pressable : public QAbstractButton {
    Q_OBJECT
public:
    explicit Pressable(QAccessible::Role role = QAccessible::PushButton, QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const { return _role; }
    // Before a screen reader first asks for it (before the widget is shown).
    void setAccessibleRole(QAccessible::Role role) { _role = role; }
    bool showsFocusRing() const;

protected:
    // The ring just inside `shape`.
    void paintFocusMark(QPainter& p, const QRectF& shape, qreal radius) const;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    QAccessible::Role _role;
    KeyboardFocus* _focus;
};

} // namespace ostrim::detail
