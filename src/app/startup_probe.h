#pragma once

class QElapsedTimer;
class QWidget;

namespace ostrim {

class HalvoApp;
namespace state {
class Container;
}

// Test and measuring hooks, used only when the environment names them (the run command's
// tests and bench/startup.sh); a normal start reads none of them.
//   OSTRIM_DEV_BACKEND   a local backend's address (loopback only) instead of the build's,
//                        for REST, realtime and the update feed alike
//   OSTRIM_PROBE         a file that gets one line per milestone, then the client quits:
//                        "first_frame ..." (once the first frame is on the window), then
//                        "sign_in_screen rss_kb=..." after OSTRIM_PROBE_SETTLE_MS (0), then
//                        "home by=restore|probe ..." or
//                        "sign_in_failed message=...", or "timeout"; the first frame's line
//                        tells the locale and the window's size, normal size and the order
//                        in which it was shown and maximised
//   OSTRIM_PROBE_EMAIL, OSTRIM_PROBE_PASSWORD   sign in with these when the start lands
//                        on the sign-in screen
void applyDevelopmentBackend(state::Container& container);
// Before the window is shown: notes when it is shown and maximised, for the first frame's line.
void watchStartupWindow(QWidget* window);
void startStartupProbe(HalvoApp* app, state::Container& container, const QElapsedTimer& sinceMain);

} // namespace ostrim
