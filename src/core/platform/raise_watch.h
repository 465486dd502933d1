#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

namespace ostrim {

// Deletes the raise-request file when it exists; false when it is there and stays.
bool _clearRaiseSignal(const QString& file);

// The running instance's side of a raise request: a later start writes the file and waits
// for it to go; every tick that finds it deletes it (the acknowledgement) and raises the
// window. One request raises once, however long its file survives: an undeletable file is
// retried quietly on every tick instead of stealing the focus each time.
class RaiseWatch : public QObject {
    Q_OBJECT
public:
    RaiseWatch(QString file, std::chrono::milliseconds period, std::function<void()> raise, QObject* parent = nullptr);

    // Drops a file left over from an earlier run without raising, then watches.
    void start();
    void tick();
    const QString& file() const { return _file; }

private:
    QString _file;
    std::function<void()> _raise;
    QTimer* _timer;
    // The modification time of the request last raised for.
    std::optional<QDateTime> _handled;
};

inline constexpr std::chrono::milliseconds kRaiseWatchPeriod{700};

// Starts (or restarts) the process's watch of the state folder's raise-request file.
void watchForRaiseRequests(std::function<void()> raise);

} // namespace ostrim
