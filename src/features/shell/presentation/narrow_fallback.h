#pragma once

#include <QWidget>

namespace ostrim {

// What the shell shows instead of its panes in a window narrower than it can lay out.
class NarrowFallback : public QWidget {
    Q_OBJECT
public:
    explicit NarrowFallback(int threshold, QWidget* parent = nullptr);
    static QString message(int threshold);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim
