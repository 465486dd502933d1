#pragma once

#include <QWidget>

#include <functional>

#include "shared/widgets/pressable.h"

namespace ostrim {

namespace detail {

// One end of a stepper: a kit button (hover, clicks, the keyboard focus) that the stepper
// draws, its focus ring with it.
class StepButton : public Pressable {
    Q_OBJECT
public:
    StepButton(const QString& icon, const QString& label, QWidget* parent);
    QString icon() const { return _icon; }
    // The hover fill, none while disabled.
    qreal hoverProgress() const;
    void setStepEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
};

} // namespace detail

// An integer between a "Decrease" and an "Increase" button, as "value unit". Each button
// reports the value moved by `step` and kept within min..max through `onChanged`, and is
// disabled where its step would leave the bounds. Both buttons take the focus and act on
// Space and Return; on either of them the arrow keys step down (Down, Left) and up (Up,
// Right), and Home and End ask for the bounds.
class NumberStepper : public QWidget {
    Q_OBJECT
public:
    NumberStepper(int value, int min, int max, int step, std::function<void(int)> onChanged,
                  const QString& unit = QString(), QWidget* parent = nullptr);

    int value() const { return _value; }
    void setValue(int value);
    void setOnChanged(std::function<void(int)> onChanged) { _onChanged = std::move(onChanged); }
    int minimum() const { return _min; }
    int maximum() const { return _max; }
    int step() const { return _step; }
    // Proposes a value (kept within min..max), for assistive tools that set it directly.
    void moveTo(int value) { report(value); }

    QString valueText() const;
    detail::StepButton* decreaseButton() const { return _minus; }
    detail::StepButton* increaseButton() const { return _plus; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void report(int value);
    int textWidth() const;

    int _value;
    int _min;
    int _max;
    int _step;
    std::function<void(int)> _onChanged;
    QString _unit;
    detail::StepButton* _minus;
    detail::StepButton* _plus;
};

} // namespace ostrim
