#pragma once

#include <QAbstractButton>

#include <functional>

namespace ostrim::detail {

class Hover;
class KeyboardFocus;
class Tween;

// What the switch and the checkbox share: they show the value they are given, report its
// negation through onChanged on a click, Enter or Space, track hover, and show the focus
// ring only while keyboard focus is on them.
class ToggleButton : public QAbstractButton {
    Q_OBJECT
public:
    bool value() const { return _value; }
    // The owner rebuilds the control with the value it stored.
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged) { _onChanged = std::move(onChanged); }

    bool isHovered() const;
    bool isFocused() const;

protected:
    ToggleButton(bool value, std::function<void(bool)> onChanged, QWidget* parent);

    // 0 for off, 1 for on, eased in between.
    qreal onProgress() const;
    qreal hoverProgress() const;

    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

private:
    void toggleValue();

    bool _value;
    std::function<void(bool)> _onChanged;
    KeyboardFocus* _focus;
    Tween* _on;
    Hover* _hover;
};

} // namespace ostrim::detail
