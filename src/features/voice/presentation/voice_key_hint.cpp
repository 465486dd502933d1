/*
 * Sizes and paints a key cap with its action text beside it; sizeHint and paintEvent each measure
 * the cap with the same font and padding, so a change to one must be made in both.
 */
#include "features/voice/presentation/voice_key_hint.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

VoiceKeyHint::VoiceKeyHint(const QString& keys, const QString& action, QWidget* parent)
    : QWidget(parent), _keys(keys), _action(action)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {
QFont keyFont() { return AppTypography::font(TextStyle::labelSmall, {.pixelSize = 9, .weight = QFont::DemiBold}); }
QFont actionFont() { return AppTypography::font(TextStyle::labelSmall, {.pixelSize = 10}); }
} // namespace

QSize VoiceKeyHint::sizeHint() const
{
    const int cap = QFontMetrics(keyFont()).horizontalAdvance(_keys) + 10;
    // Key text 20 px wide gives a cap of 30, and with an action 40 px wide the hint is 30 + 5 + 40
    // + 2 = 77, the last 2 px being slack.
    return QSize(cap + 5 + QFontMetrics(actionFont()).horizontalAdvance(_action) + 2, 18);
}

void VoiceKeyHint::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cap = QFontMetrics(keyFont()).horizontalAdvance(_keys) + 10;
    // The half-pixel offsets centre the 1 px outline on whole pixels, which keeps it sharp.
    const QRectF capRect(0.5, 1.5, cap - 1, height() - 3);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.background);
    p.drawRoundedRect(capRect, 4, 4);
    p.setFont(keyFont());
    p.setPen(c.textSecondary);
    p.drawText(capRect, Qt::AlignCenter, _keys);
    p.setFont(actionFont());
    p.setPen(c.textMuted);
    p.drawText(QRectF(cap + 5, 0, width() - cap - 5, height()), Qt::AlignVCenter | Qt::AlignLeft, _action);
}

} // namespace ostrim::detail
