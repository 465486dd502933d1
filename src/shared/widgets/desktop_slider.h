#pragma once

#include <QSlider>
#include <QWidget>

#include <functional>
#include <optional>

namespace ostrim {

namespace detail {

class KeyboardFocus;

// The toolkit's slider (its keyboard handling included) drawn in the kit's look. It works
// on integer steps; DesktopSlider maps them to the caller's range.
class KitSlider : public QSlider {
    Q_OBJECT
public:
    explicit KitSlider(QWidget* parent);
    // The x of the thumb's centre for a step, and the step under an x.
    qreal xForStep(int step) const;
    int stepAt(qreal x) const;
    bool showsTicks() const { return _ticks; }
    void setShowsTicks(bool ticks);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _ticks = false;
    KeyboardFocus* _keyboardFocus;
};

} // namespace detail

// A slider `width` wide and 28 high with a value label 40 wide to its right. It shows
// `value` clamped to min..max (snapping to `divisions` equal steps when given) and reports
// each position the user moves it to through `onChanged`; the label shows the unclamped
// value, through `labelBuilder` when given.
class DesktopSlider : public QWidget {
    Q_OBJECT
public:
    DesktopSlider(double value, double min, double max, std::optional<int> divisions,
                  std::function<void(double)> onChanged, double width = 160,
                  std::function<QString(double)> labelBuilder = {}, QWidget* parent = nullptr);

    double value() const { return _value; }
    void setValue(double value);
    void setOnChanged(std::function<void(double)> onChanged) { _onChanged = std::move(onChanged); }
    double minimum() const { return _min; }
    double maximum() const { return _max; }
    std::optional<int> divisions() const { return _divisions; }
    // Proposes a value as a drag to it would (snapped to the steps), for assistive tools.
    void moveTo(double value);

    // The value label's text for a value.
    QString labelFor(double value) const;
    QString labelText() const { return labelFor(_value); }
    detail::KitSlider* slider() const { return _slider; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int stepFor(double value) const;
    double valueFor(int step) const;
    void onAction();
    void propose(int step);

    double _value;
    double _min;
    double _max;
    std::optional<int> _divisions;
    std::function<void(double)> _onChanged;
    double _width;
    std::function<QString(double)> _labelBuilder;
    detail::KitSlider* _slider;
};

} // namespace ostrim
