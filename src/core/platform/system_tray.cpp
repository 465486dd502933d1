/*
 * Puts an icon with a two-item menu into the system tray and turns clicks on them into the base
 * class's signals. init() checks for a tray and a readable icon before it creates anything, so a
 * refused start leaves both pointers null. destroy() takes the icon and menu down and also runs
 * from the destructor.
 */
#include "core/platform/system_tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

// Outside the namespace: the resource's initialiser is a global function.
static void initTrayResources() { Q_INIT_RESOURCE(platform_assets); }

namespace ostrim {

SystemTray::SystemTray(QObject* parent) : AppTray(parent) { initTrayResources(); }

SystemTray::~SystemTray() { destroy(); }

std::optional<QString> SystemTray::init()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return QStringLiteral("no system tray is available");
    }
    const QIcon icon(iconAsset);
    // A QIcon built from a path that cannot be read need not be null, so its sizes are asked for
    // too.
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        return QStringLiteral("the tray icon could not be read");
    }
    _icon = new QSystemTrayIcon(this);
    _icon->setIcon(icon);
    _icon->setToolTip(QStringLiteral("Ostrim"));
    // QSystemTrayIcon does not own its context menu and this one has no parent, so destroy()
    // deletes it.
    _menu = new QMenu;
    QAction* show = _menu->addAction(QStringLiteral("Open Ostrim"));
    show->setObjectName(QStringLiteral("show"));
    _menu->addSeparator();
    QAction* quit = _menu->addAction(QStringLiteral("Quit Ostrim"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(show, &QAction::triggered, this, &AppTray::showRequested);
    connect(quit, &QAction::triggered, this, &AppTray::quitRequested);
    _icon->setContextMenu(_menu);
    // The right button pops the menu up by itself.
    connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            Q_EMIT showRequested();
        }
    });
    _icon->show();
    return std::nullopt;
}

void SystemTray::destroy()
{
    if (_icon) {
        _icon->hide();
        delete _icon;
        _icon = nullptr;
    }
    delete _menu;
    _menu = nullptr;
}

} // namespace ostrim
