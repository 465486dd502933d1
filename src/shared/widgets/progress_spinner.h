#pragma once

#include <QColor>
#include <QWidget>

#include "shared/widgets/kit_parts.h"

class QVariantAnimation;

namespace ostrim {

// A circular progress spinner: a three-quarter arc turning once a second, in a palette
// slot of the theme (accent by default). It turns only while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size = 28, qreal stroke = 3, detail::ColorSlot color = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _size;
    qreal _stroke;
    detail::ColorSlot _color;
    QVariantAnimation* _spin;
};

} // namespace ostrim
