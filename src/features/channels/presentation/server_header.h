#pragma once

#include "core/state/container.h"
#include "shared/widgets/pressable.h"

namespace ostrim::detail {

// The top of the channel pane: the server's name (or "Loading..." while the server is not
// in the list) with a chevron; a click opens the server menu.
class ServerHeader : public Pressable {
    Q_OBJECT
public:
    ServerHeader(state::Container& container, QString serverId, QWidget* parent = nullptr);

    QString shownName() const { return _name; }
    // Opens the server menu below the header.
    void _showServerMenu();

    QSize sizeHint() const override { return QSize(240, 48); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    QString _serverId;
    QString _name;
    state::Watch _watch;
};

} // namespace ostrim::detail
