/*
 * Keeps one process-wide reduced-motion flag that turns the standard duration into 0, whichever
 * widget asks.
 */
#include "core/theme/tokens.h"

#include "core/theme/windows_theme.h"

namespace ostrim::Motion {

namespace {
bool reduced = false;
}

int of(const QWidget*) { return reduced ? 0 : standardMs; }

void setReducedMotion(bool value) { reduced = value; }

bool reducedMotion() { return reduced; }

// Unknown (-1) counts as no request.
bool platformReducedMotion() { return win::clientAreaAnimations() == 0; }

} // namespace ostrim::Motion
