#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <Qt>

namespace ostrim {

// What the global keys ask for. They carry no behaviour; GlobalShortcuts acts on them.
struct OpenCommandPaletteIntent {
    bool operator==(const OpenCommandPaletteIntent&) const = default;
};
struct OpenSettingsIntent {
    bool operator==(const OpenSettingsIntent&) const = default;
};
struct ToggleSidebarIntent {
    bool operator==(const ToggleSidebarIntent&) const = default;
};
struct ToggleMembersIntent {
    bool operator==(const ToggleMembersIntent&) const = default;
};
struct SearchChannelIntent {
    bool operator==(const SearchChannelIntent&) const = default;
};
struct ShowShortcutsIntent {
    bool operator==(const ShowShortcutsIntent&) const = default;
};
struct ToggleMuteIntent {
    bool operator==(const ToggleMuteIntent&) const = default;
};
struct ToggleDeafenIntent {
    bool operator==(const ToggleDeafenIntent&) const = default;
};
// -1 for the previous channel, +1 for the next.
struct CycleChannelIntent {
    int delta = 1;
    bool operator==(const CycleChannelIntent&) const = default;
};
// A position in the server list, 0 to 8.
struct JumpToServerIntent {
    int index = 0;
    bool operator==(const JumpToServerIntent&) const = default;
};

using AppIntent = std::variant<OpenCommandPaletteIntent, OpenSettingsIntent, ToggleSidebarIntent, ToggleMembersIntent,
                               SearchChannelIntent, ShowShortcutsIntent, ToggleMuteIntent, ToggleDeafenIntent,
                               CycleChannelIntent, JumpToServerIntent>;

// One global key: Ctrl is always held; Shift and Alt exactly as given; Meta never.
struct GlobalKey {
    Qt::Key key;
    bool shift = false;
    bool alt = false;
    // Whether the numeric keypad's key of the same code counts too: its arrows and page keys
    // do, its digits and signs do not (Ctrl+1 to Ctrl+9 are the main row's digits).
    bool keypadCounts = false;
};

struct GlobalShortcut {
    GlobalKey keys;
    AppIntent intent;
};

// The global keys in their fixed order.
const std::vector<GlobalShortcut>& kGlobalShortcuts();

// The intent of a key press, or none. Num Lock is ignored; a press with Meta or with a
// Shift or Alt the key does not name matches nothing.
std::optional<AppIntent> intentForKey(int key, Qt::KeyboardModifiers modifiers);

// Whether holding the keys fires the intent again at the keyboard's repeat rate. Only
// stepping through channels does: a repeated mute would flip the microphone (and tell the
// backend) many times a second, a repeated toggle would make the panes flicker.
bool repeatsWhileHeld(const AppIntent& intent);

} // namespace ostrim
