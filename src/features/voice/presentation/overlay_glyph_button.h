#pragma once

#include <QColor>
#include <QString>

#include "shared/widgets/pressable.h"

namespace ostrim::detail {

// A glyph in a fixed colour, optionally on a dark translucent box (controls over a video).
class OverlayGlyphButton : public Pressable {
    Q_OBJECT
public:
    OverlayGlyphButton(const QString& glyph, int glyphSize, QColor color, bool boxed, const QString& tip,
                       QWidget* parent = nullptr);
    void setGlyph(const QString& glyph, const QString& tip);
    QString glyph() const { return _glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    int _size;
    QColor _color;
    bool _boxed;
};

} // namespace ostrim::detail
