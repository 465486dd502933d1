/*
 * Keeps the desktop's light/dark and reduced-motion settings up to date as observable state.
 * build() takes a first reading and hooks up the sources of change: Qt events, native Windows
 * messages and, on Linux, the portal's animation switch. Those sources carry no values into the
 * state themselves; they call reread(), which gathers them into one delayed reading through
 * current().
 */
#include "core/theme/system_appearance.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "core/theme/desktop_animations.h"
#include "core/theme/theme_provider.h"
#include "core/theme/tokens.h"
#include "core/theme/windows_theme.h"

namespace ostrim {

namespace {

// Windows tells of a changed light/dark setting, or animation setting, only by a message.
class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    explicit SettingChangeFilter(SystemAppearanceNotifier* owner) : _owner(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The event type is checked first because the message pointer may only be read as a
        // Windows message for that type.
        if (_owner && eventType == "windows_generic_MSG" && win::isAppearanceSettingChange(message)) {
            _owner->reread();
        }
        // The message is only observed; returning true would stop Qt from handling it.
        return false;
    }

private:
    QPointer<SystemAppearanceNotifier> _owner;
};

} // namespace

SystemAppearance readSystemAppearance() { return {systemPrefersDark(), Motion::platformReducedMotion()}; }

SystemAppearanceNotifier::SystemAppearanceNotifier(std::function<SystemAppearance()> read) : _read(std::move(read)) {}

SystemAppearanceNotifier::~SystemAppearanceNotifier()
{
    // The application may already be gone at shutdown, and then there is nothing to unhook from.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
        if (_nativeFilter) {
            app->removeNativeEventFilter(_nativeFilter.get());
        }
    }
}

SystemAppearance SystemAppearanceNotifier::current() const
{
    // A supplied reader replaces every platform source, the portal included.
    if (_read) {
        return _read();
    }
    SystemAppearance appearance = readSystemAppearance();
    // The optional is tested for having a value, not for being true. A switch that is off gives
    // reducedMotion = true; without an answer the platform's value stands.
    if (_animations && _animations->enabled()) {
        appearance.reducedMotion = !*_animations->enabled();
    }
    return appearance;
}

void SystemAppearanceNotifier::build()
{
#ifdef Q_OS_LINUX
    // The desktop keeps its animation switch behind the settings portal; its answer comes
    // later and counts from then on.
    if (!_read && !_animations && QCoreApplication::instance()) {
        // Being a child of this object, it is freed with it; the pointer check above keeps a
        // repeated build() from connecting a second one.
        _animations = new DesktopAnimations(QDBusConnection::sessionBus(), this);
        connect(_animations, &DesktopAnimations::changed, this, [this] { reread(); });
    }
#endif
    set(current());
    QCoreApplication* app = QCoreApplication::instance();
    // The native filter also marks that both filters are installed, so a later build() only reads
    // the settings again.
    if (!app || _nativeFilter) {
        return;
    }
    app->installEventFilter(this);
    _nativeFilter = std::make_unique<SettingChangeFilter>(this);
    app->installNativeEventFilter(_nativeFilter.get());
}

bool SystemAppearanceNotifier::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ThemeChange:
        reread(true);
        break;
    case QEvent::ApplicationPaletteChange:
        // Our own theme installs the application palette too: that says nothing new.
        if (!AppTheme::isInstalling()) {
            reread();
        }
        break;
    default:
        break;
    }
    return state::StateHolder<SystemAppearance>::eventFilter(watched, event);
}

void SystemAppearanceNotifier::reread(bool platformPaletteToo)
{
    // The request is remembered even when a reading is already queued: reread() followed by
    // reread(true) still refreshes the palette in the single run.
    _refreshPalette = _refreshPalette || platformPaletteToo;
    if (_queued) {
        return;
    }
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        // Both flags are cleared before the work starts, so a notice arriving during it queues a
        // new reading instead of being lost. With this object as its context, the timer does not
        // fire after destruction.
        _queued = false;
        if (std::exchange(_refreshPalette, false)) {
            AppTheme::refreshPlatformPalette();
        }
        set(current());
    });
}

} // namespace ostrim
