#pragma once

#include <optional>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace ostrim {

// The client's icon in the system tray with its two-item menu. The window shell owns it;
// tests put in one that needs no tray.
class AppTray : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Icon, tooltip, then menu. Returns the reason when the platform has no tray or the
    // icon cannot be had, nothing once it is set up. Many desktops have no tray, so that is
    // told by the value and not by an exception: the first exception thrown makes the
    // unwinder read through the program's exception tables, which then stay resident.
    virtual std::optional<QString> init() = 0;
    // Removes the icon; nothing when it was never set up.
    virtual void destroy() = 0;

Q_SIGNALS:
    // A left click on the icon, or the menu's "Open Ostrim".
    void showRequested();
    // The menu's "Quit Ostrim".
    void quitRequested();
};

// The platform's tray.
class SystemTray : public AppTray {
    Q_OBJECT
public:
    // The asset the icon is read from.
    static inline const QString iconAsset = QStringLiteral(":/assets/icons/app_icon.ico");

    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    std::optional<QString> init() override;
    void destroy() override;
    QMenu* menu() const { return _menu; }

private:
    QSystemTrayIcon* _icon = nullptr;
    QMenu* _menu = nullptr;
};

} // namespace ostrim
