#pragma once

#include <QColor>
#include <QWidget>

namespace ostrim::detail {

// The own level: a thin bar that shows any audible level as at least a fifth, orange once loud.
class MiniLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit MiniLevelBar(QWidget* parent = nullptr);
    void setLevel(double level);
    static double barValue(double level);
    QColor fillColor() const;
    QSize sizeHint() const override { return QSize(120, 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value = 0;
};

} // namespace ostrim::detail
