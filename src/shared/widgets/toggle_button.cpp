#include "shared/widgets/toggle_button.h"

#include "shared/widgets/activation_keys.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

ToggleButton::ToggleButton(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent), _value(value), _onChanged(std::move(onChanged)), _on(new Tween(this, value ? 1 : 0)),
      _hover(new Hover(this))
{
    _focus = new KeyboardFocus(this);
    repaintOnThemeChange(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    clickOnReturn(this);
    // Checkable only so that accessibility reports the state; the state follows the value.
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
qreal ToggleButton::hoverProgress() const { return _hover->value(); }

void ToggleButton::toggleValue()
{
    if (_onChanged) {
        _onChanged(!_value);
    }
}

bool ToggleButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

// The value comes from the owner only.
void ToggleButton::nextCheckState() {}

bool ToggleButton::isFocused() const { return _focus->shown(); }
bool ToggleButton::isHovered() const { return _hover->hovered(); }

} // namespace ostrim::detail
