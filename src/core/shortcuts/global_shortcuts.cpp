/*
 * Catches the global keys across the view and carries out what they ask for. The application-wide
 * event filter sees a press first; for a widget below this view, takeGlobalKey asks that widget
 * and then its parents whether they claim the key. If none does, handleKey looks up the intent and
 * perform acts on it. Presses on the window or on this widget itself go to handleKey without that
 * question. Servers, channels and the route are read at the moment of the press, so no copies are
 * kept here.
 */
#include "core/shortcuts/global_shortcuts.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "core/layout/pane_layout_provider.h"
#include "core/router/app_router.h"
#include "core/router/settings_route.h"
#include "core/shortcuts/shortcut_sheet.h"
#include "features/channels/channels_notifier.h"
#include "features/channels/locations.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "features/voice/voice_session_notifier.h"

namespace ostrim {

// Returned by reference so that it can be assigned from elsewhere; while it is empty, the channel
// search key opens nothing.
ChannelSearchOpener& channelSearchOpener()
{
    static ChannelSearchOpener opener;
    return opener;
}

std::optional<QString> openChannelIdOf(const QString& path)
{
    static const QRegularExpression pattern(QStringLiteral("^/(?:channel|dm)/([^/]+)$"));
    const QRegularExpressionMatch m = pattern.match(path);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // Decoding comes after matching, so an encoded slash stays inside the id: "/dm/a%2Fb" gives
    // "a/b", while "/dm/a/b" does not match at all.
    return QUrl::fromPercentEncoding(m.captured(1).toUtf8());
}

GlobalShortcuts::GlobalShortcuts(state::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), _container(container), _child(child)
{
    setObjectName(QStringLiteral("globalShortcuts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
    // Every key press of the application passes here first, so that a global key is taken
    // before the focused widget can act on it.
    QCoreApplication::instance()->installEventFilter(this);
}

GlobalShortcuts::~GlobalShortcuts()
{
    // The instance is null once the application object is gone, and then there is no filter left
    // to remove.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool GlobalShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // _forwarding is the press takeGlobalKey is sending on. Without this test it would enter the
    // filter again and restart the search for a claim.
    if (event->type() != QEvent::KeyPress || event == _forwarding) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == window()) {
        // With the focus nowhere below this view the window itself gets the keys.
        QWidget* focus = window()->focusWidget();
        // When the focus is below this view, the press is dealt with in the focused widget's own
        // delivery, so the window leaves it alone.
        if ((!focus || !isAncestorOf(focus)) && handleKey(*key)) {
            key->accept();
            return true;
        }
    } else if (auto* target = qobject_cast<QWidget*>(watched); target && target != this && isAncestorOf(target)
                                                               && intentForKey(key->key(), key->modifiers())) {
        // False lets the target receive the press in the usual way; true ends its delivery here.
        return takeGlobalKey(target, key);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Qt's own editing and scrolling widgets bind keys that are global keys here: a text
// field's Ctrl+K deletes to the end of the line, a scroll area takes the arrows whatever the
// modifiers. Those bindings give way.
bool isStockKeyTaker(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSpinBox*>(w)
           || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w);
}

// Whether a screen keeps the key for itself, the standard way: by accepting its
// ShortcutOverride (the settings page's Ctrl+F searches the page).
bool claimsKey(QWidget* w, const QKeyEvent& key)
{
    if (isStockKeyTaker(w)) {
        return false;
    }
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                    key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
    // A new event counts as accepted, so without this a widget that pays no attention to it would
    // seem to claim the key.
    claim.ignore();
    // Called directly, since sendEvent would run the event filters and could pass the question on
    // to parents; the answer must be this widget's own. The cast is needed because event is
    // protected in QWidget.
    static_cast<QObject*>(w)->event(&claim);
    return claim.isAccepted();
}

} // namespace

bool GlobalShortcuts::takeGlobalKey(QWidget* target, QKeyEvent* key)
{
    // The target is about to receive the press anyway, so its claim needs no forwarding.
    if (claimsKey(target, *key)) {
        return false;
    }
    // A screen around the focused widget that claims the key gets it first, as if the
    // focused widget had passed it on.
    for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (claimsKey(w, *key)) {
            _forwarding = key;
            key->ignore();
            QCoreApplication::sendEvent(w, key);
            _forwarding = nullptr;
            // True even if the screen leaves the press unaccepted: it has had its delivery, and
            // the focused widget does not get it as well.
            return true;
        }
    }
    if (!handleKey(*key)) {
        return false;
    }
    key->accept();
    return true;
}

void GlobalShortcuts::keyPressEvent(QKeyEvent* event)
{
    // The filter passes over presses aimed at this widget when it is not the window, so they are
    // handled here.
    if (handleKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool GlobalShortcuts::handleKey(const QKeyEvent& event)
{
    const std::optional<AppIntent> intent = intentForKey(event.key(), event.modifiers());
    if (!intent) {
        return false;
    }
    // A held toggle is swallowed without being performed again. Returning true still matters, as
    // the repeats would otherwise reach the focused widget and set off its own binding.
    if (!event.isAutoRepeat() || repeatsWhileHeld(*intent)) {
        perform(*intent);
    }
    return true;
}

QWidget* GlobalShortcuts::_navContext() const { return rootNavigatorKey.currentWidget(); }

void GlobalShortcuts::_go(const QString& location) { appRouter(_container).go(location); }

std::optional<QString> GlobalShortcuts::_openChannelId() const
{
    return openChannelIdOf(_currentPath(&appRouter(_container)));
}

void GlobalShortcuts::_jumpToServer(int index)
{
    const QList<Server>* servers = _container.read(serversProvider.ref()).valueOrNull();
    // A digit beyond the end of the list has no effect: Ctrl+4 is index 3 and needs at least four
    // servers.
    if (!servers || index < 0 || index >= servers->size()) {
        return;
    }
    // Selected before navigating, so that whatever the route change runs already finds the new
    // server.
    _container.read(selectedServerIdProvider.ref()).set(servers->at(index).id);
    _go(QStringLiteral("/home"));
}

void GlobalShortcuts::_cycleChannel(int delta)
{
    const std::optional<QString> serverId = _container.read(selectedServerIdProvider.ref()).value();
    if (!serverId) {
        return;
    }
    const QList<ChannelCategory>* categories = _container.read(channelsProvider(*serverId)).valueOrNull();
    if (!categories) {
        return;
    }
    QStringList flat;
    for (const ChannelCategory& category : *categories) {
        // Categories are joined in order, so stepping past the last channel of one leads to the
        // first of the next, and an empty one is skipped.
        for (const Channel& channel : category.channels) {
            flat << channel.id;
        }
    }
    if (flat.isEmpty()) {
        return;
    }
    const std::optional<QString> open = _openChannelId();
    // -1 stands both for no open channel and for one that is not in this server's list.
    const qsizetype at = open ? flat.indexOf(*open) : -1;
    const qsizetype n = flat.size();
    // With n = 5, at 4 and delta 1 give 5 % 5 = 0. At 0 and delta -1 give -1 % 5 = -1, since C++
    // keeps the sign, and adding n before the second % makes it 4. With no position to start from,
    // forward begins at 0 and backward at 4.
    const qsizetype target = at < 0 ? (delta < 1 ? n - 1 : 0) : (((at + delta) % n) + n) % n;
    if (const auto location = locationWithId(QStringLiteral("/channel/"), flat.at(target))) {
        _go(*location);
    }
}

void GlobalShortcuts::perform(const AppIntent& intent)
{
    std::visit(
        [this](const auto& i) {
            using I = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<I, OpenCommandPaletteIntent>) {
                // Without a current widget nothing opens, yet handleKey still consumes the press.
                if (QWidget* context = _navContext()) {
                    showCommandPalette(context, _container);
                }
            } else if constexpr (std::is_same_v<I, OpenSettingsIntent>) {
                openSettingsUnlessSigningIn(appRouter(_container));
            } else if constexpr (std::is_same_v<I, ToggleSidebarIntent>) {
                _container.read(paneLayoutProvider.ref()).toggleSidebar();
            } else if constexpr (std::is_same_v<I, ToggleMembersIntent>) {
                _container.read(paneLayoutProvider.ref()).toggleMembers();
            } else if constexpr (std::is_same_v<I, SearchChannelIntent>) {
                const std::optional<QString> channelId = _openChannelId();
                QWidget* context = _navContext();
                if (channelId && context && channelSearchOpener()) {
                    channelSearchOpener()(context, _container, *channelId);
                }
            } else if constexpr (std::is_same_v<I, ShowShortcutsIntent>) {
                if (QWidget* context = _navContext()) {
                    showShortcutSheet(context);
                }
            } else if constexpr (std::is_same_v<I, ToggleMuteIntent> || std::is_same_v<I, ToggleDeafenIntent>) {
                VoiceSessionNotifier& voice = _container.read(voiceSessionProvider.ref());
                // Outside a connected voice channel both keys leave the mute and deafen states as
                // they are.
                if (!voice.value().connected || !voice.value().channelId) {
                    return;
                }
                if constexpr (std::is_same_v<I, ToggleMuteIntent>) {
                    voice.toggleMute();
                } else {
                    voice.toggleDeafen();
                }
            } else if constexpr (std::is_same_v<I, CycleChannelIntent>) {
                _cycleChannel(i.delta);
            } else if constexpr (std::is_same_v<I, JumpToServerIntent>) {
                _jumpToServer(i.index);
            }
        },
        intent);
}

} // namespace ostrim
