#pragma once

#include <memory>

#include <optional>

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"

class QStackedLayout;
class QVBoxLayout;

namespace ostrim {

namespace detail {
class FocusParking;
}

class ConnectionBanner;
class PaneSplitter;

// The window's four layers, outside in: HalvoAppWindow (the top-level window), HalvoAppShell
// (what belongs to the desktop window), HalvoApp (the root view) and AppShell (the frame of
// the signed-in screens).
//
// AppShell is the frame of every signed-in screen: the connection banner over the row of
// the server rail, the channel pane with its splitter and the routed content; below 720 px
// only a notice that the window is too narrow. The toast overlay wraps it all.
class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowThreshold = 720;
    static constexpr int railWidth = 56;

    // `content` is the shell's navigator; the shell takes it.
    AppShell(state::Container& container, QWidget* content, QWidget* parent = nullptr);
    ~AppShell() override;

    ConnectionBanner* banner() const { return _banner; }
    QWidget* rail() const { return _rail; }
    // The channel pane's view (the server's channels or the direct-message list).
    QWidget* channelPane() const { return _pane; }
    // The box of the channel pane (hidden while collapsed).
    QWidget* channelPaneBox() const { return _paneBox; }
    PaneSplitter* splitter() const { return _splitter; }
    QWidget* content() const { return _content; }
    bool isNarrow() const;

    // The rail's selection: the server's channels and "/home", or, for none, the
    // direct-message list beside whatever is shown.
    void _selectServer(std::optional<QString> serverId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyLayout();
    void _placeSelection();
    void _storeLayout();

    state::Container& _container;
    state::Watch _layoutWatch;
    state::Watch _selectionWatch;
    ConnectionBanner* _banner;
    QStackedLayout* _modes;
    QWidget* _row;
    QWidget* _narrow;
    QVBoxLayout* _railSlot;
    QWidget* _paneBox;
    QVBoxLayout* _paneSlot;
    PaneSplitter* _splitter;
    QPointer<QWidget> _rail;
    QPointer<QWidget> _pane;
    QWidget* _content;
    // A focus in the rail or the pane stays on the same control of the one built in its place.
    std::unique_ptr<detail::FocusParking> _railFocus;
    std::unique_ptr<detail::FocusParking> _paneFocus;
};

} // namespace ostrim
