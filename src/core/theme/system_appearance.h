#pragma once

#include <functional>
#include <memory>

#include "core/state/state_holder.h"

class QAbstractNativeEventFilter;

namespace ostrim {

// What the desktop asks of applications: a dark or a light look, and fewer animations.
struct SystemAppearance {
    bool prefersDark = true;
    bool reducedMotion = false;
    bool operator==(const SystemAppearance&) const = default;
};

// The platform's settings now: systemPrefersDark() and Motion::platformReducedMotion().
SystemAppearance readSystemAppearance();

class DesktopAnimations;

// The platform's light/dark and reduced-motion settings, read at first use and read again
// whenever the platform announces a change: Qt's theme and application palette change
// events, on Windows the settings-change message for the colour set or for animations (Qt
// 6.4 has no colour-scheme hint of its own), and on Linux the desktop's animation switch
// through the settings portal. Watchers hear only real changes.
class SystemAppearanceNotifier : public state::StateHolder<SystemAppearance> {
    Q_OBJECT
public:
    // Without `read`, the platform's own settings (readSystemAppearance and, on Linux, the
    // settings portal of the session bus).
    explicit SystemAppearanceNotifier(std::function<SystemAppearance()> read = {});
    ~SystemAppearanceNotifier() override;

    // Reads the settings again on the next event-loop turn (a burst of notices reads once).
    // With `platformPaletteToo`, the platform palette the light/dark guess uses is fetched anew first.
    void reread(bool platformPaletteToo = false);

protected:
    void build() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SystemAppearance current() const;

    std::function<SystemAppearance()> _read;
    DesktopAnimations* _animations = nullptr;
    std::unique_ptr<QAbstractNativeEventFilter> _nativeFilter;
    bool _queued = false;
    bool _refreshPalette = false;
};

inline const state::Provider<SystemAppearanceNotifier> systemAppearanceProvider{
    [] { return std::make_unique<SystemAppearanceNotifier>(); }};

} // namespace ostrim
