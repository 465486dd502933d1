#pragma once

#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/state/container.h"

class QVBoxLayout;

namespace ostrim {

// The users the signed-in user blocked, each with "Unblock" (disabled while its own
// request runs).
class BlockedUsersPanel : public QWidget {
    Q_OBJECT
public:
    explicit BlockedUsersPanel(state::Container& container, QWidget* parent = nullptr);

private:
    void redraw();
    QCoro::Task<> unblock(QString userId);

    state::Container& _container;
    state::Watch _watch;
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;
    QSet<QString> _running;
};

// Servers to keep quiet, as a sorted list of ids without repeats in
// "notifications.muted_servers".
class MutedServersPanel : public QWidget {
    Q_OBJECT
public:
    explicit MutedServersPanel(state::Container& container, QWidget* parent = nullptr);

    // The stored list with `serverId` added or removed: sorted by character codes, no repeats.
    static QStringList toggled(const QStringList& stored, const QString& serverId, bool muted);

private:
    void redraw();

    state::Container& _container;
    state::Watch _servers;
    state::Watch _muted;
    QVBoxLayout* _layout;
    QWidget* _content = nullptr;
};

} // namespace ostrim
