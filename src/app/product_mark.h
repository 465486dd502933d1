#pragma once

#include <QWidget>

namespace ostrim::detail {

// The accent dot and "Ostrim" at the start of the title bar.
class ProductMark : public QWidget {
public:
    explicit ProductMark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
