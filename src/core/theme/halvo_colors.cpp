/*
 * Builds the dark and light palettes on first use and mixes or compares whole palettes. Mixing and
 * comparing both work on copies and go through one helper that visits the slots in a fixed order,
 * so an index means the same colour in either palette. That order is repeated in the struct, both
 * makers and the helper's table, and a new colour has to be added to each of them.
 */
#include "core/theme/halvo_colors.h"

#include <algorithm>
#include <cmath>

namespace ostrim {

namespace {

QColor argb(quint32 v) { return QColor::fromRgba(v); }

// The values fill the struct by position, so they must follow the order of its fields; a swapped
// pair would still compile. The top byte is alpha: 0x1F00E06A is the accent colour at 31/255,
// about 12 % opaque.
HalvoColors makeDark()
{
    return HalvoColors{
        argb(0xFF000000), argb(0xFF070A08), argb(0xFF0D120F), argb(0xFF161D18), argb(0xFF1D261F),
        argb(0xFFE4F0E8), argb(0xFF8FA695), argb(0xFF5B6B60), argb(0xFF00E06A), argb(0xFF4DF79B),
        argb(0x1F00E06A), argb(0xFF04140A), argb(0xFFEF4444), argb(0xFFFFFFFF), argb(0xFFF59E0B),
        argb(0xFF3B82F6), argb(0xFF23D160), argb(0xFF23D160), argb(0xFFF59E0B), argb(0xFFEF4444),
        argb(0xFF4B5563), argb(0x0AFFFFFF), argb(0x12FFFFFF), argb(0x9900E06A), argb(0x99000000),
    };
}

HalvoColors makeLight()
{
    return HalvoColors{
        argb(0xFFF5F5F7), argb(0xFFFFFFFF), argb(0xFFF0F0F5), argb(0xFFE6E7EF), argb(0xFFE0E0EA),
        argb(0xFF0E0F12), argb(0xFF6B7280), argb(0xFF9CA3AF), argb(0xFF00A34D), argb(0xFF00C25C),
        argb(0x1F00A34D), argb(0xFFFFFFFF), argb(0xFFDC2626), argb(0xFFFFFFFF), argb(0xFFB45309),
        argb(0xFF2563EB), argb(0xFF15803D), argb(0xFF15803D), argb(0xFFB45309), argb(0xFFDC2626),
        argb(0xFF9CA3AF), argb(0x0A000000), argb(0x0F000000), argb(0x9900A34D), argb(0x66000000),
    };
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest step, so 0 to 255 at t = 0.5 gives 128. The clamp keeps a t outside
    // 0..1 within the channel's range.
    auto ch = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

template <class F>
void forEachSlot(HalvoColors& c, F&& f)
{
    // A slot left out here would keep its starting colour in lerp and be ignored by operator==.
    // The loop bound below must match the table's length.
    QColor* colorSlots[] = {&c.background, &c.surface, &c.surfaceRaised, &c.surfaceHigh, &c.border,
                       &c.textPrimary, &c.textSecondary, &c.textMuted, &c.accent, &c.accentHover,
                       &c.accentSoft, &c.onAccent, &c.danger, &c.onDanger, &c.warning,
                       &c.info, &c.success, &c.statusOnline, &c.statusIdle, &c.statusDnd,
                       &c.statusOffline, &c.hoverOverlay, &c.pressedOverlay, &c.focusRing, &c.scrim};
    for (int i = 0; i < 25; ++i) {
        f(i, *colorSlots[i]);
    }
}

} // namespace

const HalvoColors& HalvoColors::dark()
{
    static const HalvoColors c = makeDark();
    return c;
}

const HalvoColors& HalvoColors::light()
{
    static const HalvoColors c = makeLight();
    return c;
}

HalvoColors HalvoColors::lerp(const HalvoColors* other, double t) const
{
    if (!other) {
        return *this;
    }
    HalvoColors out = *this;
    HalvoColors to = *other;
    std::vector<QColor> target;
    forEachSlot(to, [&](int, QColor& c) { target.push_back(c); });
    forEachSlot(out, [&](int i, QColor& c) { c = lerpColor(c, target[i], t); });
    return out;
}

bool HalvoColors::operator==(const HalvoColors& o) const
{
    // Copies, because forEachSlot hands out mutable references. Comparing rgba() values makes
    // equality a matter of the 8-bit channels, not of how a QColor stores them.
    HalvoColors a = *this;
    HalvoColors b = o;
    std::vector<QRgb> va, vb;
    forEachSlot(a, [&](int, QColor& c) { va.push_back(c.rgba()); });
    forEachSlot(b, [&](int, QColor& c) { vb.push_back(c.rgba()); });
    return va == vb;
}

} // namespace ostrim
