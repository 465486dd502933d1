#pragma once

#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/pressable.h"

class QPainter;

namespace ostrim::detail {

// How a chip looks. Its text (and its glyph and dot) take `color`; the fill is `fill` when
// given, else `color` at `fillOpacity` (none at 0); an `outline` draws a 1 px border.
struct ChipLook {
    Tint color = Tint::of(&HalvoColors::textSecondary);
    std::optional<Tint> fill;
    qreal fillOpacity = 0;
    std::optional<Tint> outline;
    QFont font;
    // Negative: fully rounded, half the height.
    qreal radius = 4;
    int padX = 6;
    // Negative: the text's height and `padY` above and below it.
    int height = -1;
    int padY = 2;
    // A glyph before the text, in a square of `glyphSize`.
    QString glyph;
    int glyphSize = 12;
    int glyphGap = 3;
    // A dot of its own colour before the text.
    std::optional<Tint> dot;
    int dotSize = 6;
    int dotGap = 5;

    // The text on a fill of its own colour at `opacity`.
    static ChipLook tinted(Tint color, qreal opacity, const QFont& font);
    // The text in `color` on a fill of another colour.
    static ChipLook filled(Tint color, Tint fill, const QFont& font);
};

// The size a chip of `text` takes in `look`.
QSize chipSize(const QString& text, const ChipLook& look);
// Paints a chip of `text` over `rect`: the fill and outline, then the glyph or dot and the
// text; the text, or a glyph without a text, in the middle when it stands alone. For the
// chips a painted row draws itself.
void paintChip(QPainter& p, const QRectF& rect, const QString& text, const ChipLook& look, const HalvoColors& colors);

// A short label on a small rounded shape: a status, a role, a count, a tag. It is as large
// as its text, follows the theme, and is heard by its text.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(const QString& text, ChipLook look, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    const ChipLook& look() const { return _look; }
    // Another look (a state's colour): the chip takes its size and repaints.
    void setLook(ChipLook look);
    // The text colour as the theme shows it now.
    QColor shownColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    ChipLook _look;
};

// A chip the user presses like a button (the close chip of a page): the kit's button base
// with a chip's look, the focus ring along its shape.
class PressableChip : public Pressable {
    Q_OBJECT
public:
    PressableChip(const QString& text, ChipLook look, QWidget* parent = nullptr);

    const ChipLook& look() const { return _look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChipLook _look;
};

} // namespace ostrim::detail
