#pragma once

#include <QWidget>

namespace ostrim {

// The start view of "/home": a hint to pick a channel or use the palette.
class EmptyChannelView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyChannelView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace ostrim
