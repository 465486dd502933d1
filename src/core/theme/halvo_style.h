#pragma once

#include <QProxyStyle>

namespace ostrim {

// Draws the small indicators the stylesheet leaves to the style (check boxes, radio
// buttons, arrows) in the palette of the widget's theme, and sets the theme's timings.
class HalvoStyle : public QProxyStyle {
    Q_OBJECT
public:
    HalvoStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // A chevron pointing `direction`, stroked in `color`, centred in `rect`.
    static void paintChevron(QPainter& painter, const QRectF& rect, Qt::ArrowType direction, const QColor& color);

    // Makes the application's style a HalvoStyle (once).
    static void install();
};

} // namespace ostrim
