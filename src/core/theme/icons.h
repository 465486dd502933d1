#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace ostrim {

// Material glyphs by name ("tune", "cloud_off"; "_rounded", "_outlined" and "_outline"
// variants map to the base glyph), drawn with the Material Icons font.
namespace Icons {

QFont font(int pixelSize);
// The glyph's ligature name in the font for a name the views use.
QString glyphName(const QString& name);
// Whether the font was found and loaded.
bool available();

// Draws the glyph centred in `rect`, sized to fit its smaller side.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& name, const QColor& color, int size);

} // namespace Icons

} // namespace ostrim
