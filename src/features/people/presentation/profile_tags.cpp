#include "features/people/presentation/profile_tags.h"

#include <cmath>
#include <utility>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr int kPadding = 8;
constexpr int kDot = 6;
constexpr int kDotGap = 5;

QFont pillFont()
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    return f;
}

QString botText() { return QStringLiteral("BOT"); }

} // namespace

ProfilePill::ProfilePill(QString label, ColorSlot background, ColorSlot foreground, std::optional<QColor> dot,
                         bool hasDot, QWidget* parent)
    : QWidget(parent), _label(std::move(label)), _background(background), _foreground(foreground), _dot(dot),
      _hasDot(hasDot)
{
    repaintOnThemeChange(this);
    setFixedSize(sizeHint());
}

QSize ProfilePill::sizeHint() const
{
    const int text = int(std::ceil(QFontMetricsF(pillFont()).horizontalAdvance(_label)));
    return QSize(kPadding + (_hasDot ? kDot + kDotGap : 0) + text + kPadding, 20);
}

void ProfilePill::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.*_background);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    qreal x = kPadding;
    if (_hasDot) {
        p.setBrush(_dot.value_or(c.accent));
        p.drawEllipse(QRectF(x, 7, kDot, kDot));
        x += kDot + kDotGap;
    }
    p.setFont(pillFont());
    p.setPen(c.*_foreground);
    p.drawText(QRectF(x, 0, width() - x - kPadding, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
}

BotTag::BotTag(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    const QFontMetricsF fm(AppTypography::font(TextStyle::labelSmall));
    setFixedSize(int(std::ceil(fm.horizontalAdvance(botText()))) + 8, int(std::ceil(fm.height())) + 2);
    setAccessibleName(botText());
}

void BotTag::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accentSoft);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(AppTypography::font(TextStyle::labelSmall));
    p.setPen(c.accent);
    p.drawText(rect(), Qt::AlignCenter, botText());
}

} // namespace ostrim::detail
