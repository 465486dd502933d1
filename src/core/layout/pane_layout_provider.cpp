/*
 * Loads the pane layout from preferences, publishes changes to it and writes it back. Stored
 * values pass through typed readers that yield nothing for a missing or mistyped entry, so
 * defaults apply, and loaded or dragged widths are clamped. Each change copies the current layout
 * with one field replaced: toggles and resets publish and then store, while the width setters only
 * publish, so a drag needs a call to persist to be kept.
 */
#include "core/layout/pane_layout_provider.h"

#include <algorithm>

#include <QDebug>

#include "core/logging/log_categories.h"
#include "core/settings/prefs_controller.h"

namespace ostrim {

namespace {

const PrefMap& prefs(state::Holder& holder) { return holder.read(prefsProvider.ref()).value(); }

// Accepts integers as well as doubles, so a width stored as 300 loads as 300.0. A missing key or
// another type gives no value rather than 0, which would be clamped to the minimum instead of
// becoming the default.
std::optional<double> storedNumber(const PrefMap& map, const QString& key)
{
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    if (const double* d = std::get_if<double>(&it->second)) {
        return *d;
    }
    if (const qint64* i = std::get_if<qint64>(&it->second)) {
        return double(*i);
    }
    return std::nullopt;
}

// Does no conversion: a stored number 1 or text "true" counts as absent, and the caller's default
// applies.
std::optional<bool> storedBool(const PrefMap& map, const QString& key)
{
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    if (const bool* b = std::get_if<bool>(&it->second)) {
        return *b;
    }
    return std::nullopt;
}

} // namespace

// An unset optional keeps the present value, so an explicit false is still a change and can switch
// a flag off.
PaneLayout PaneLayout::copyWith(const Changes& c) const
{
    PaneLayout out = *this;
    out.sidebarWidth = c.sidebarWidth.value_or(sidebarWidth);
    out.membersWidth = c.membersWidth.value_or(membersWidth);
    out.sidebarCollapsed = c.sidebarCollapsed.value_or(sidebarCollapsed);
    out.membersVisible = c.membersVisible.value_or(membersVisible);
    return out;
}

// A width of 500 becomes 420 and one of 100 becomes 180.
double _clampSidebar(double width) { return std::clamp(width, PaneLayout::sidebarMin, PaneLayout::sidebarMax); }
double _clampMembers(double width) { return std::clamp(width, PaneLayout::membersMin, PaneLayout::membersMax); }

QCoro::Task<PaneLayout> PaneLayoutNotifier::buildAsync()
{
    const PrefMap& map = prefs(*this);
    PaneLayout layout;
    // When remembering is off, stored widths are ignored but not erased, and both panes start at
    // 240. Otherwise even stored widths are clamped, so a stored 900 loads as 420.
    if (storedBool(map, rememberWidthsKey).value_or(true)) {
        layout.sidebarWidth = _clampSidebar(storedNumber(map, sidebarWidthKey).value_or(PaneLayout::defaultWidth));
        layout.membersWidth = _clampMembers(storedNumber(map, membersWidthKey).value_or(PaneLayout::defaultWidth));
    }
    layout.sidebarCollapsed = storedBool(map, sidebarCollapsedKey).value_or(false);
    layout.membersVisible = storedBool(map, membersVisibleKey).value_or(true);
    co_return layout;
}

PaneLayout PaneLayoutNotifier::current() const
{
    const PaneLayout* v = valueOrNull();
    return v ? *v : PaneLayout{};
}

void PaneLayoutNotifier::toggleSidebar()
{
    const PaneLayout now = current();
    _publishAndStore(now.copyWith({.sidebarCollapsed = !now.sidebarCollapsed}));
}

void PaneLayoutNotifier::toggleMembers()
{
    const PaneLayout now = current();
    _publishAndStore(now.copyWith({.membersVisible = !now.membersVisible}));
}

// The default of 240 lies within both panes' limits, so the resets need no clamping.
void PaneLayoutNotifier::resetSidebarWidth() { _publishAndStore(current().copyWith({.sidebarWidth = PaneLayout::defaultWidth})); }

void PaneLayoutNotifier::resetMembersWidth() { _publishAndStore(current().copyWith({.membersWidth = PaneLayout::defaultWidth})); }

void PaneLayoutNotifier::setSidebarWidth(double width) { setData(current().copyWith({.sidebarWidth = _clampSidebar(width)})); }

void PaneLayoutNotifier::setMembersWidth(double width) { setData(current().copyWith({.membersWidth = _clampMembers(width)})); }

// Read at each save rather than cached, so a changed preference takes effect the next time the
// layout is stored.
bool PaneLayoutNotifier::_widthsRemembered() { return storedBool(prefs(*this), rememberWidthsKey).value_or(true); }

void PaneLayoutNotifier::persist()
{
    const PaneLayout layout = current();
    PrefsController& store = read(prefsProvider.ref());
    // With remembering off, the width entries keep their earlier values. The writes run one after
    // another, so a throw skips the ones that follow but does not undo those already made.
    if (_widthsRemembered()) {
        store.setValue(sidebarWidthKey, layout.sidebarWidth);
        store.setValue(membersWidthKey, layout.membersWidth);
    }
    store.setValue(sidebarCollapsedKey, layout.sidebarCollapsed);
    store.setValue(membersVisibleKey, layout.membersVisible);
}

void PaneLayoutNotifier::_publishAndStore(const PaneLayout& layout)
{
    setData(layout);
    // The catch is here and not in persist, so code calling persist directly still receives the
    // exception.
    try {
        persist();
    } catch (const std::exception& e) {
        qCWarning(lcLayout).noquote() << "[Layout] Could not store the pane layout:" << e.what();
    }
}

} // namespace ostrim
