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

// Opens the message search dialog of one channel (a direct message included) over the
// navigator `context`. Unset until the search dialog is wired in; Ctrl+F then does nothing.
using ChannelSearchOpener = std::function<void(QWidget* context, state::Container& container, const QString& channelId)>;
ChannelSearchOpener& channelSearchOpener();

// Wraps the window's content (the title-bar frame) and answers the global keys wherever
// the focus is. A global key is taken before the focused widget sees it, so the binding of
// a text field or a list (Ctrl+K, the arrows) gives way; a screen on the focus path that
// claims the key by accepting its ShortcutOverride keeps it.
class GlobalShortcuts : public QWidget {
    Q_OBJECT
public:
    GlobalShortcuts(state::Container& container, QWidget* child, QWidget* parent = nullptr);
    ~GlobalShortcuts() override;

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
    bool takeGlobalKey(QWidget* target, QKeyEvent* key);

    state::Container& _container;
    QWidget* _child;
    // The key press being handed to a screen that claimed it; passed through untouched.
    QEvent* _forwarding = nullptr;
};

// The channel id in a location path of the form "/channel/<id>" or "/dm/<id>", decoded.
std::optional<QString> openChannelIdOf(const QString& path);

} // namespace ostrim
