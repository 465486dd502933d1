#pragma once

class QWidget;

namespace ostrim {

// The one standard duration of short hover, press and toggle animations.
namespace Motion {

inline constexpr int standardMs = 90;

// 90 ms, or 0 while reduced motion is in force.
int of(const QWidget* widget);
// Set by the root application: the platform's own flag, or the stored preference when
// one is stored.
void setReducedMotion(bool reduced);
bool reducedMotion();
// The operating system's own request for fewer animations (Windows: client-area
// animations switched off); false where the platform has no such setting.
bool platformReducedMotion();

} // namespace Motion

} // namespace ostrim
