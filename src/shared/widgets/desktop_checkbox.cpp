/*
 * Draws a tick box and its elided label, and sizes the row from the same constants. Click and key
 * handling and the animated levels come from ToggleButton; paintEvent() reads the on progress and
 * the hover level and blends colours from them. boxRect() is the one place that fixes the box, so
 * the fill, border, focus ring, tick and label start all follow it. The label is painted by hand,
 * so setLabel() has to refresh the accessible name, the size hint and the picture together.
 */
#include "shared/widgets/desktop_checkbox.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"

namespace ostrim {

namespace {
constexpr int kHeight = 28;
constexpr qreal kBox = 16;
constexpr qreal kRingRoom = 2;
constexpr qreal kGap = 8;
constexpr qreal kRadius = 4;
constexpr qreal kMark = 12;
// Set at paint time: a style sheet above the control cannot change it.
QFont textFont() { return AppTypography::font(TextStyle::bodyMedium); }
} // namespace

DesktopCheckbox::DesktopCheckbox(bool value, std::function<void(bool)> onChanged, const QString& label,
                                 QWidget* parent)
    : ToggleButton(value, std::move(onChanged), parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setLabel(label);
}

void DesktopCheckbox::setLabel(const QString& label)
{
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

// The box is centred in the row: (28 - 16) / 2 puts it at y 6, with x 2.
QRectF DesktopCheckbox::boxRect() { return QRectF(kRingRoom, (kHeight - kBox) / 2, kBox, kBox); }

QSize DesktopCheckbox::sizeHint() const
{
    // The gap counts only with a label, so an empty one gives 2 + 16 + 2 = 20 px.
    const qreal text = _label.isEmpty() ? 0 : kGap + QFontMetricsF(textFont()).horizontalAdvance(_label);
    return QSize(int(std::ceil(kRingRoom + kBox + text + kRingRoom)), kHeight);
}

// Leaves no room for the label: when squeezed, the text is elided and the box stays whole.
QSize DesktopCheckbox::minimumSizeHint() const { return QSize(int(kRingRoom * 2 + kBox), kHeight); }

void DesktopCheckbox::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const qreal on = onProgress();
    const qreal hover = hoverLevel();
    const QRectF box = boxRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (showsFocusRing()) {
        detail::paintFocusRing(p, box, kRadius, detail::focusMarkColor(c));
    }
    const QColor offFill = detail::withAlphaScaled(c.hoverOverlay, hover);
    p.setPen(Qt::NoPen);
    p.setBrush(detail::mix(offFill, c.accent, on));
    p.drawRoundedRect(box, kRadius, kRadius);
    if (on < 1) {
        const QColor offBorder = detail::mix(c.border, c.textMuted, hover);
        // The border fades out as the fill fades in. The half pixel inset keeps the 1 px stroke
        // inside the box, since a pen is centred on its path.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(detail::withAlphaScaled(offBorder, 1 - on), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
    if (showsFocusRing()) {
        detail::paintFocusGap(p, box, kRadius, c.surface);
    }
    if (on > 0) {
        QRectF mark(0, 0, kMark, kMark);
        mark.moveCenter(box.center());
        Icons::paint(p, mark, QStringLiteral("check"), detail::withAlphaScaled(c.onAccent, on));
    }
    if (!_label.isEmpty()) {
        p.setFont(textFont());
        p.setPen(c.textPrimary);
        const QRectF text(box.right() + kGap, 0, width() - box.right() - kGap, height());
        const QString shown = QFontMetricsF(textFont()).elidedText(_label, Qt::ElideRight, text.width());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

} // namespace ostrim
