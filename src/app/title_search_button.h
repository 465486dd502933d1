#pragma once

#include <QAbstractButton>
#include <QSize>

namespace ostrim::detail {

class Hover;

// "Search or jump to" with its Ctrl K caps in the title bar: a click opens the command
// palette.
class SearchAffordance : public QAbstractButton {
    Q_OBJECT
public:
    explicit SearchAffordance(QWidget* parent = nullptr);
    bool hovered() const;
    QSize sizeHint() const override { return QSize(260, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Hover* _hover;
};

} // namespace ostrim::detail
