#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/shortcuts/app_intents.h"
#include "core/state/container.h"

class QKeyEvent;

namespace ostrim {
class WindowFollower;
}

namespace ostrim {

// Opens the message search dialog of one channel (a direct message included) over the
// navigator `context`. Unset until the search dialog is wired in; Ctrl+F then does nothing.
using ChannelSearchOpener = std::function<void(QWidget* context, state::Container& container, const QString& channelId)>;
ChannelSearchOpener& channelSearchOpener();

// Wraps the window's content (the title-bar frame) and answers the global keys wherever
// the focus is. A key reaches it only when the focused widget and every widget between
// did not take it, so a screen that binds the same keys for itself keeps them.
class GlobalShortcuts : public QWidget {
    Q_OBJECT
public:
    GlobalShortcuts(state::Container& container, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

    // Acts on a key press: true when it was one of the global keys (a held key that does
    // not repeat is taken and does nothing).
    bool handleKey(const QKeyEvent& event);
    void perform(const AppIntent& intent);

    QWidget* _navContext() const;
    void _go(const QString& location);
    // The channel on screen: the id of "/channel/<id>" or "/dm/<id>".
    std::optional<QString> _openChannelId() const;
    void _jumpToServer(int index);
    void _cycleChannel(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    state::Container& _container;
    QWidget* _child;
    WindowFollower* _window;
};

// The channel id in a location path of the form "/channel/<id>" or "/dm/<id>", decoded.
std::optional<QString> openChannelIdOf(const QString& path);

} // namespace ostrim
