/*
 * The mark is a dynamic property on the widget itself, so a widget never marked reads as false.
 */
#include "core/router/focus_region.h"

#include <QVariant>
#include <QWidget>

namespace ostrim {

namespace {
constexpr char kRegionProperty[] = "ostrimFocusRegion";
} // namespace

void markFocusRegion(QWidget* region) { region->setProperty(kRegionProperty, true); }

bool isFocusRegion(const QWidget* w) { return w->property(kRegionProperty).toBool(); }

} // namespace ostrim
