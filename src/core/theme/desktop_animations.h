#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusVariant;
class QVariant;

namespace ostrim {

// The desktop's animation switch ("enable-animations" of "org.gnome.desktop.interface"),
// read through the settings portal (org.freedesktop.portal.Settings) and followed while the
// client runs. No value while the portal has not answered, and where no portal or no such
// setting is there.
class DesktopAnimations : public QObject {
    Q_OBJECT
public:
    explicit DesktopAnimations(QDBusConnection bus, QObject* parent = nullptr);

    std::optional<bool> enabled() const { return _enabled; }

Q_SIGNALS:
    // The value changed (also from none to a value).
    void changed();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void take(const QVariant& value);

    std::optional<bool> _enabled;
    // A change notice came before the first read's answer, which is then older news.
    bool _noticed = false;
};

} // namespace ostrim
