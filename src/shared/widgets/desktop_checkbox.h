#pragma once

#include "shared/widgets/toggle_button.h"

namespace ostrim {

// A 16 px box with a label in a row 28 high. It shows `value` and reports the negation
// through `onChanged` on a click anywhere on the row, or on Enter or Space while focused.
class DesktopCheckbox : public detail::ToggleButton {
    Q_OBJECT
public:
    DesktopCheckbox(bool value, std::function<void(bool)> onChanged, const QString& label, QWidget* parent = nullptr);

    QString label() const { return _label; }
    void setLabel(const QString& label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the box is drawn (room for the focus ring is kept at its left).
    static QRectF boxRect();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
};

} // namespace ostrim
