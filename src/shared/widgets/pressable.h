#pragma once

#include <QAbstractButton>
#include <QAccessible>

class QPainter;

namespace ostrim::detail {

class Hover;
class KeyboardFocus;

// The kit's one base for anything the user presses like a button (a push button, a glyph
// button, a link, a card, a chip, a row of a list). It owns what every such control must get
// right, so a new one cannot miss it: it takes the keyboard focus; a click, Space, Return or
// Enter emits clicked; it keeps the eased hover level and the pressed state for the look;
// it draws the kit's focus ring while the focus came from the keyboard; and a screen reader
// hears it in the role it is given (a button unless told otherwise) with its accessible name
// (its text without mnemonic marks when it has none), a checkable push button as a toggle
// with its pressed state, a checkable radio button, list item or tab as chosen or not.
//
// Subclasses paint only their look. The ring is drawn over it, just inside the rectangle
// (setFocusRingRadius), unless paintEvent drew it itself with paintFocusMark (a filled
// button draws it in its label's colour, a card along its own shape). A checkable one shows
// the state its owner sets; a press never flips it, unless setTogglesOnPress says so.
class Pressable : public QAbstractButton {
    Q_OBJECT
public:
    explicit Pressable(QAccessible::Role role = QAccessible::PushButton, QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const { return _role; }
    void setAccessibleRole(QAccessible::Role role) { _role = role; }
    bool showsFocusRing() const;
    // The eased hover fill, 0 to 1, and whether the pointer is over it now.
    qreal hoverLevel() const;
    bool isHovered() const;
    // The corner radius of the ring the base draws.
    void setFocusRingRadius(qreal radius) { _ringRadius = radius; }
    // Whether a press flips the checked state (a chip the user turns on and off), rather
    // than the owner setting it.
    void setTogglesOnPress(bool toggles) { _togglesOnPress = toggles; }
    // For a control that the kit's accessibility describes more closely (a select as a combo
    // box with its value, a segment as one radio button of its row): the base's own reader
    // interface stands aside for it, whichever was installed first.
    void setKitDescribesAccessibility(bool kit) { _kitDescribes = kit; }
    bool kitDescribesAccessibility() const { return _kitDescribes; }

protected:
    // The ring just inside `shape`, in the theme's focus colour or in `color`.
    void paintFocusMark(QPainter& p, const QRectF& shape, qreal radius) const;
    void paintFocusMark(QPainter& p, const QRectF& shape, qreal radius, const QColor& color) const;
    // For a control whose ring follows other rules (a row of a keyboard list, focused by its
    // arrows): the base draws none.
    void setDrawsOwnFocusRing(bool own) { _ownRing = own; }
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    bool event(QEvent* event) override;

private:
    QAccessible::Role _role;
    KeyboardFocus* _focus;
    Hover* _hover;
    qreal _ringRadius = 4;
    bool _togglesOnPress = false;
    bool _ownRing = false;
    bool _kitDescribes = false;
    mutable bool _ringPainted = false;
};

} // namespace ostrim::detail
