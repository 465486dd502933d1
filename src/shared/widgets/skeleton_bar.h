#pragma once

#include <QWidget>

namespace ostrim::detail {

// A placeholder line of a loading card: a rounded bar, 10 px high, of the given width.
class SkeletonBar : public QWidget {
public:
    SkeletonBar(int width, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
