#include "shared/widgets/toggle_button.h"

#include "shared/widgets/tween.h"

namespace ostrim::detail {

ToggleButton::ToggleButton(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : Pressable(QAccessible::CheckBox, parent), _value(value), _onChanged(std::move(onChanged)), _on(new Tween(this, value ? 1 : 0))
{
    setDrawsOwnFocusRing(true);
    // Checkable only so that accessibility reports the state; the state follows the value,
    // which comes from the owner only (a press does not flip it).
    setCheckable(true);
    setChecked(value);
    connect(this, &QAbstractButton::clicked, this, &ToggleButton::toggleValue);
}

void ToggleButton::setValue(bool value)
{
    if (value == _value) {
        return;
    }
    _value = value;
    setChecked(value);
    _on->animateTo(value ? 1 : 0);
}

qreal ToggleButton::onProgress() const { return _on->value(); }

void ToggleButton::toggleValue()
{
    if (_onChanged) {
        _onChanged(!_value);
    }
}

bool ToggleButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

} // namespace ostrim::detail
