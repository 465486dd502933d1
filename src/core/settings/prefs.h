/*
 * Defines the preference constants, each joining a store key to its default, and lists them for
 * code that must go through them all. A reader passes a constant to PrefsController, which takes
 * the key, the type and the fallback from it. A constant left out of forEach still reads and
 * writes normally, but resetAll passes over it.
 */
#pragma once

#include "core/settings/pref.h"

namespace ostrim::Prefs {

// In the order the settings page's "Reset all" resets them.
inline const Pref<qint64> groupingWindowMinutes{QStringLiteral("appearance.grouping_window_minutes"), 2};
inline const Pref<bool> clock24h{QStringLiteral("appearance.clock_24h"), true};
inline const Pref<bool> alwaysShowTimestamps{QStringLiteral("appearance.always_show_timestamps"), false};
inline const Pref<bool> enterSends{QStringLiteral("messages.enter_sends"), true};
inline const Pref<bool> autoEmbedImages{QStringLiteral("messages.auto_embed_images"), true};
inline const Pref<qint64> imageEmbedWidth{QStringLiteral("messages.image_embed_width"), 400};
inline const Pref<bool> reducedMotion{QStringLiteral("a11y.reduced_motion"), false};
inline const Pref<bool> desktopNotifications{QStringLiteral("notifications.desktop"), true};
inline const Pref<bool> suppressInDnd{QStringLiteral("notifications.suppress_in_dnd"), true};
inline const Pref<bool> suppressInVoice{QStringLiteral("notifications.suppress_in_voice"), false};
inline const Pref<QStringList> mutedServers{QStringLiteral("notifications.muted_servers"), {}};
inline const Pref<bool> windowMaximized{QStringLiteral("window.maximized"), false};

// Visits the twelve constants in reset order: f(const Pref<T>&) for each.
template <class F>
void forEach(F&& f)
{
    // The function is called with Pref<qint64>, Pref<bool> and Pref<QStringList>, so it has to be
    // generic; a lambda taking one of these types does not compile.
    f(groupingWindowMinutes);
    f(clock24h);
    f(alwaysShowTimestamps);
    f(enterSends);
    f(autoEmbedImages);
    f(imageEmbedWidth);
    f(reducedMotion);
    f(desktopNotifications);
    f(suppressInDnd);
    f(suppressInVoice);
    f(mutedServers);
    f(windowMaximized);
}

} // namespace ostrim::Prefs
