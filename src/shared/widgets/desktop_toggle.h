#pragma once

#include "shared/widgets/toggle_button.h"

namespace ostrim {

// The compact switch: a pill track with a sliding knob, on at the right. It shows `value`
// and reports the negation through `onChanged` on a click anywhere in its 36 x 28 area, or
// on Enter or Space while it has focus.
class DesktopToggle : public detail::ToggleButton {
    Q_OBJECT
public:
    DesktopToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The knob's left edge, for checking where it stands.
    qreal knobX() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim
