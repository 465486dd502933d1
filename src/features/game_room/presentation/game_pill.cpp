#include "features/game_room/presentation/game_pill.h"

#include <QPainter>

#include "features/game_room/presentation/game_layout.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {
constexpr qreal kPillFill = 0.14;
const QFont& pillFont()
{
    static const QFont f = [] {
        QFont font = game::font(10, 700);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return font;
    }();
    return f;
}
} // namespace

Pill::Pill(const QString& label, std::optional<Tint> color, QWidget* parent)
    : QWidget(parent), _text(label.toUpper()), _tint(color.value_or(Tint::of(&HalvoColors::textSecondary)))
{
    detail::repaintOnThemeChange(this);
    setAccessibleName(_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF fm(pillFont());
    return QSize(int(std::ceil(fm.horizontalAdvance(_text))) + 16, 18);
}

void Pill::paintEvent(QPaintEvent*)
{
    const QColor color = _tint.resolve(HalvoColorsContext::colors(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = color;
    fill.setAlphaF(color.alphaF() * kPillFill);
    p.setBrush(fill);
    const QRectF r = QRectF(rect());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(color);
    p.setFont(pillFont());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, _text);
}

} // namespace ostrim
