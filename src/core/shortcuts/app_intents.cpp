/*
 * Turns key presses into intents by searching one fixed table in order, and performs nothing
 * itself. The table does not mention Ctrl, since intentForKey rejects a press without it before
 * searching.
 */
#include "core/shortcuts/app_intents.h"

namespace ostrim {

const std::vector<GlobalShortcut>& kGlobalShortcuts()
{
    static const std::vector<GlobalShortcut> table = [] {
        // The values after the key are shift, alt and keypadCounts, in that order: Key_Up with
        // false, true, true is Ctrl+Alt+Up, on the arrow block or the keypad.
        std::vector<GlobalShortcut> t{
            {{Qt::Key_K}, OpenCommandPaletteIntent{}},
            {{Qt::Key_Comma}, OpenSettingsIntent{}},
            {{Qt::Key_B}, ToggleSidebarIntent{}},
            {{Qt::Key_M, true}, ToggleMembersIntent{}},
            {{Qt::Key_F}, SearchChannelIntent{}},
            {{Qt::Key_Slash}, ShowShortcutsIntent{}},
            {{Qt::Key_D, true}, ToggleMuteIntent{}},
            {{Qt::Key_H, true}, ToggleDeafenIntent{}},
            {{Qt::Key_Up, false, true, true}, CycleChannelIntent{-1}},
            {{Qt::Key_Down, false, true, true}, CycleChannelIntent{1}},
            {{Qt::Key_PageUp, false, false, true}, CycleChannelIntent{-1}},
            {{Qt::Key_PageDown, false, false, true}, CycleChannelIntent{1}},
        };
        // Qt's digit codes are consecutive, so i = 0 ties Ctrl+1 to index 0 and i = 8 ties Ctrl+9
        // to index 8.
        for (int i = 0; i < 9; ++i) {
            t.push_back({{Qt::Key(Qt::Key_1 + i)}, JumpToServerIntent{i}});
        }
        return t;
    }();
    return table;
}

std::optional<AppIntent> intentForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::MetaModifier)) {
        return std::nullopt;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool keypad = modifiers & Qt::KeypadModifier;
    for (const GlobalShortcut& s : kGlobalShortcuts()) {
        if (s.keys.key == key && s.keys.shift == shift && s.keys.alt == alt && (!keypad || s.keys.keypadCounts)) {
            return s.intent;
        }
    }
    return std::nullopt;
}

bool repeatsWhileHeld(const AppIntent& intent) { return std::holds_alternative<CycleChannelIntent>(intent); }

} // namespace ostrim
