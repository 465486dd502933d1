#pragma once

#include <memory>

#include "core/settings/preference_store.h"
#include "core/state/async_holder.h"

namespace ostrim {

// Widths and visibility of the shell's two resizable panes: the channel pane beside the
// content and the members pane beside a channel's messages.
struct PaneLayout {
    static constexpr double defaultWidth = 240;
    static constexpr double sidebarMin = 180;
    static constexpr double sidebarMax = 420;
    static constexpr double membersMin = 180;
    static constexpr double membersMax = 360;

    double sidebarWidth = defaultWidth;
    double membersWidth = defaultWidth;
    bool sidebarCollapsed = false;
    bool membersVisible = true;

    struct Changes {
        std::optional<double> sidebarWidth = std::nullopt;
        std::optional<double> membersWidth = std::nullopt;
        std::optional<bool> sidebarCollapsed = std::nullopt;
        std::optional<bool> membersVisible = std::nullopt;
    };
    PaneLayout copyWith(const Changes& changes) const;
    // No equality on purpose: every new layout counts as a change and reaches the watchers.
};

double _clampSidebar(double width);
double _clampMembers(double width);

// The pane layout, read from the preferences already in memory (so a toggle that comes
// first still sees the stored widths) and written back when a drag ends, a pane is toggled
// or a width is reset. A drag only publishes. Widths are remembered unless
// "remember_panel_widths" is false; visibility always is.
class PaneLayoutNotifier : public state::AsyncHolder<PaneLayout> {
    Q_OBJECT
public:
    static inline const QString sidebarWidthKey = QStringLiteral("pane.sidebar.width");
    static inline const QString membersWidthKey = QStringLiteral("pane.members.width");
    static inline const QString sidebarCollapsedKey = QStringLiteral("pane.sidebar.collapsed");
    static inline const QString membersVisibleKey = QStringLiteral("pane.members.visible");
    static inline const QString rememberWidthsKey = QStringLiteral("remember_panel_widths");

    // The layout in force: the data, or the defaults while there is none.
    PaneLayout current() const;

    // Each publishes the new layout first, so the panes move at once, then stores it. A
    // store that cannot be written is logged and leaves the layout changed for this run
    // (these are called from clicks and key presses, where nothing could take a throw).
    void toggleSidebar();
    void toggleMembers();
    void resetSidebarWidth();
    void resetMembersWidth();
    // Publish only: called for every pointer movement of a drag.
    void setSidebarWidth(double width);
    void setMembersWidth(double width);
    // Stores the current layout; the widths only while they are remembered. A failed write
    // throws PreferenceStoreError.
    void persist();

protected:
    QCoro::Task<PaneLayout> buildAsync() override;

private:
    void _publishAndStore(const PaneLayout& layout);
    bool _widthsRemembered();
};

inline const state::Provider<PaneLayoutNotifier> paneLayoutProvider{[] { return std::make_unique<PaneLayoutNotifier>(); }};

} // namespace ostrim
