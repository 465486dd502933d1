/*
 * Draws a round button whose colours follow one animated number, 0 when inactive and 1 when
 * active. Calls to set() store the glyph and label and start the animation when the active state
 * changes; painting then blends the surface, active and hover colours from the number's current
 * value. Fill and glyph use the same number, so they change together.
 */
#include "features/voice/presentation/voice_control_button.h"

#include <QPainter>

#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

// The tween starts at the initial state, 0 or 1, and _active already equals the argument, so the
// set() call in the body finds no change and a new button appears without animating.
VoiceControlButton::VoiceControlButton(const QString& glyph, const QString& label, bool active, ColorSlot activeColor,
                                       QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _active(active), _activeColor(activeColor),
      _activeTween(new Tween(this, active, 150))
{
    setFixedSize(48, 48);
    set(glyph, label, active);
}

void VoiceControlButton::set(const QString& glyph, const QString& label, bool active)
{
    _glyph = glyph;
    _label = label;
    // Setting the same state again leaves the tween alone, so an update of only the glyph or label
    // does not restart the fade.
    if (active != _active) {
        _active = active;
        _activeTween->animateTo(active ? 1 : 0);
    }
    setToolTip(detail::plainToolTip(label));
    setAccessibleName(label);
    update();
}

QColor VoiceControlButton::fill() const
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    // Without a colour slot the active colour falls back to the theme's danger colour.
    const QColor on = _activeColor ? c.*_activeColor : c.danger;
    const QColor base = mix(c.surfaceHigh, on, _activeTween->value());
    // The hover tint goes on last, over whatever the fade has reached: at full hover the result is
    // 15% of the way to white, active or not.
    return mix(base, Qt::white, 0.15 * hoverLevel());
}

void VoiceControlButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill());
    p.drawEllipse(QRectF(rect()));
    const HalvoColors& c = HalvoColorsContext::colors(this);
    {
        paintFocusMark(p, QRectF(rect()), height() / 2.0, focusMarkColor(c, fill(), c.background));
    }
    // White on a filled control; on the plain surface the light theme needs its text colour.
    const QColor glyph = mix(c.textPrimary, Qt::white, _activeTween->value());
    // A 22 pixel glyph with 13 pixels on either side fills the fixed 48 and so sits in the centre.
    Icons::paint(p, QRectF(13, 13, 22, 22), _glyph, glyph);
}

} // namespace ostrim::detail
