#pragma once

#include <functional>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class Tween;

// What the switch and the checkbox share: they show the value they are given and report its
// negation through onChanged on a click, Enter or Space. The focus, the keys, the hover and
// the reader's checkbox come from the kit's button base; each draws its own focus ring
// around its box, as the ring must not sit on the label.
class ToggleButton : public Pressable {
    Q_OBJECT
public:
    bool value() const { return _value; }
    // The owner rebuilds the control with the value it stored.
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged) { _onChanged = std::move(onChanged); }

protected:
    ToggleButton(bool value, std::function<void(bool)> onChanged, QWidget* parent);

    // 0 for off, 1 for on, eased in between.
    qreal onProgress() const;

    bool hitButton(const QPoint& pos) const override;

private:
    void toggleValue();

    bool _value;
    std::function<void(bool)> _onChanged;
    Tween* _on;
};

} // namespace ostrim::detail
