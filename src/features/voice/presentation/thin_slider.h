#pragma once

#include <QSlider>

#include <functional>

namespace ostrim::detail {

// A continuous slider over a real range, drawn thin: a 3 px track in the border colour, the
// part up to the thumb and the thumb in the accent colour, a soft halo of radius 10 while
// dragged. A press on the track moves the thumb there; every movement is reported.
class ThinSlider : public QSlider {
    Q_OBJECT
public:
    ThinSlider(double min, double max, double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);

    double realValue() const;
    // Shown clamped to the range; reports nothing.
    void setRealValue(double value);
    // Moves the thumb as a drag would, reporting the new value.
    void moveTo(double value);
    QSize sizeHint() const override { return QSize(120, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int kSteps = 1000;
    qreal xFor(int position) const;
    int positionAt(qreal x) const;

    double _min;
    double _max;
    std::function<void(double)> _onChanged;
    bool _quiet = false;
};

} // namespace ostrim::detail
