#include "app/halvo_app.h"

#include "app/app_routes.h"
#include "app/app_shortcuts.h"
#include "app/window_frame.h"

#include <QApplication>
#include <QVBoxLayout>

#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/settings/prefs.h"
#include "core/shortcuts/global_shortcuts.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_appearance.h"
#include "core/theme/theme_provider.h"
#include "core/theme/theme_transition.h"
#include "core/theme/tokens.h"
#include "features/github/github_navigation.h"

namespace ostrim {

HalvoApp::HalvoApp(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The theme first: every widget made after it is polished once, under the final sheet.
    _themeTransition = new ThemeTransition([this](const HalvoColors& colors) {
        // This view's palette first: the application's sheet, installed next, tells every
        // widget of the change, and what a widget builds then from the palette (a message's
        // text and code colours) must find the new one, not the one it replaces.
        AppTheme::attach(this, colors, AppTheme::Sheet::application);
        // Application-wide, so the window's overlays (dialogs, toasts) follow it too; the first
        // call runs before this view has been placed in its window.
        AppTheme::applyToApplication(colors);
    }, ThemeTransition::standardMs, this);
    _themeWatch = _container.watch(themeModeProvider.ref(), [this] { applyTheme(); });
    _systemWatch = _container.watch(systemAppearanceProvider.ref(), [this] {
        applyReducedMotion();
        applyTheme();
    });
    applyTheme();
    applyReducedMotion();

    // The application's screens behind the session, unless a test has installed its own; set
    // before the title bar watches the router, so that the first router is already this one.
    auto& setup = _container.read(routerSetupProvider.ref());
    if (!setup.value()) {
        setup.set(sessionRouting(appRouteTable));
    }

    // From the outside in: the global keys, the title-bar frame, the routed screens.
    _frame = withWindowTitleBar(_container, nullptr);
    _shortcuts = makeAppShortcuts(_container, _frame, this);
    layout->addWidget(_shortcuts);

    // The GitHub views move the location through the application's router.
    _container.read(githubGoProvider.ref()).set([c = &_container](const QString& location) { appRouter(*c).go(location); });
    _routerWatch = _container.watch(routerProvider.ref(), [this] { showRouter(); });
    showRouter();
}

HalvoApp::~HalvoApp() = default;

void HalvoApp::applyTheme()
{
    // Dark until the stored mode has been read, and while reading it failed.
    const auto& st = _container.read(themeModeProvider.ref()).state();
    const ThemeMode mode = st.isData() ? st.value() : ThemeMode::dark;
    const bool dark = mode == ThemeMode::system ? _container.read(systemAppearanceProvider.ref()).value().prefersDark
                                                : isDarkMode(mode);
    _themeTransition->moveTo(dark ? HalvoColors::dark() : HalvoColors::light(), !Motion::reducedMotion());
}

void HalvoApp::applyReducedMotion()
{
    // The stored preference, when there is one, overrides the platform's own flag.
    const std::optional<bool> stored =
        PrefsRef(_container).prefOptional(Prefs::reducedMotion, _motionWatch, [this] { applyReducedMotion(); });
    Motion::setReducedMotion(stored.value_or(_container.read(systemAppearanceProvider.ref()).value().reducedMotion));
}

Router* HalvoApp::router() const { return &appRouter(_container); }

void HalvoApp::showRouter()
{
    // A replaced router hides its own navigator and goes once the current event is over.
    Navigator* nav = router()->navigator();
    if (nav && nav->parentWidget() != _frame) {
        // The screens of the new session (signed in, signed out) take the focus the old ones
        // had, rather than leaving it nowhere, nor on a toast of the old one (the refused
        // sign-in's), where the toolkit hands it when the focused form goes first.
        QWidget* focused = QApplication::focusWidget();
        QWidget* old = _frame->content();
        const bool handOver = !focused || !focused->isVisible() || (old && old->isAncestorOf(focused))
                              || (focused->window() == window() && !_frame->isAncestorOf(focused));
        _frame->setContent(nav);
        if (handOver) {
            nav->focusTopPage();
        }
    }
}

} // namespace ostrim
