#pragma once

#include <QWidget>

#include "core/theme/halvo_colors.h"

class QPainter;

namespace ostrim::detail {

// The shape of one placeholder block of a loading view.
enum class BoneShape { bar, disc };

// Paints one placeholder block over `rect`: a bar with 4 px corners, or a disc.
void paintSkeletonBone(QPainter& p, const QRectF& rect, BoneShape shape, const QColor& color);

// One placeholder block of a loading view (a line of text, an avatar, a card) in the
// theme's placeholder colour, surfaceHigh; a view that stands on that colour gives
// surfaceRaised. A negative width fills the line.
class SkeletonBone : public QWidget {
    Q_OBJECT
public:
    SkeletonBone(int width, int height, BoneShape shape = BoneShape::bar,
                 QColor HalvoColors::*color = &HalvoColors::surfaceHigh, QWidget* parent = nullptr);

    BoneShape shape() const { return _shape; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoneShape _shape;
    QColor HalvoColors::*_color;
};

} // namespace ostrim::detail
