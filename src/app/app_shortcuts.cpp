/*
 * Carries out the intents that the global keys produce. makeAppShortcuts hands each intent to
 * performAppIntent, which picks the action by the intent's type and reads the state it needs from
 * the container at that moment. Actions that need a widget take the root navigator's, and those
 * that act on the open channel derive it from the router's current path. When something they need
 * is not there, such as a loaded list or an open channel, they do nothing.
 */
#include "app/app_shortcuts.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "app/shortcut_sheet.h"
#include "core/layout/pane_layout_provider.h"
#include "core/router/app_router.h"
#include "core/router/locations.h"
#include "core/router/settings_route.h"
#include "core/shortcuts/global_shortcuts.h"
#include "features/channels/channels_notifier.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "features/voice/voice_session_notifier.h"
#include "shared/widgets/kit_accessibility.h"

namespace ostrim {

ChannelSearchOpener& channelSearchOpener()
{
    // Built on the first call and shared from then on. The reference lets a caller install the
    // opener by assigning to it; until then it is empty and tests false.
    static ChannelSearchOpener opener;
    return opener;
}

std::optional<QString> openChannelIdOf(const QString& path)
{
    // Static, so the pattern is built once. The id has to be the whole last segment: "/channel/7"
    // matches, "/channel/7/x" and "/channel/" do not.
    static const QRegularExpression pattern(QStringLiteral("^/(?:channel|dm)/([^/]+)$"));
    const QRegularExpressionMatch m = pattern.match(path);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // Decoding comes after the match so that an escaped slash stays inside its segment:
    // "/channel/a%2Fb" gives "a/b".
    return QUrl::fromPercentEncoding(m.captured(1).toUtf8());
}

GlobalShortcuts* makeAppShortcuts(state::Container& container, QWidget* child, QWidget* parent)
{
    // The callback keeps this pointer, so the container must outlive the shortcuts object.
    state::Container* c = &container;
    return new GlobalShortcuts(child, [c](const AppIntent& intent) { performAppIntent(*c, intent); }, parent);
}

namespace {

// May be null, so callers test the result before they use it.
QWidget* navContext() { return rootNavigatorKey.currentWidget(); }

// The channel on screen: the id of "/channel/<id>" or "/dm/<id>".
std::optional<QString> openChannelId(state::Container& container)
{
    return openChannelIdOf(_currentPath(&appRouter(container)));
}

// A state set by a key shows nowhere the focus is: what it now is, is said once it is set.
QCoro::Task<> toggleAndSay(VoiceSessionNotifier& voice, bool deafen)
{
    // The notifier can be destroyed while the toggle is awaited; the guarded pointer shows that
    // afterwards.
    QPointer<VoiceSessionNotifier> watched(&voice);
    const bool before = deafen ? voice.value().deafened : voice.value().muted;
    if (deafen) {
        co_await voice.toggleDeafen();
    } else {
        co_await voice.toggleMute();
    }
    // Looked up after the wait, because a widget fetched before it might no longer exist.
    QWidget* context = navContext();
    if (!watched || !context) {
        co_return;
    }
    const bool now = deafen ? watched->value().deafened : watched->value().muted;
    // A toggle that left the state as it was is not announced.
    if (now != before) {
        announce(context, deafen ? (now ? QStringLiteral("Deafened") : QStringLiteral("Undeafened"))
                                 : (now ? QStringLiteral("Muted") : QStringLiteral("Unmuted")));
    }
}

void jumpToServer(state::Container& container, int index)
{
    const QList<Server>* servers = container.read(serversProvider.ref()).valueOrNull();
    // The index counts from zero: with three servers, 0 to 2 select one and 3 is ignored.
    if (!servers || index < 0 || index >= servers->size()) {
        return;
    }
    container.read(selectedServerIdProvider.ref()).set(servers->at(index).id);
    appRouter(container).go(QStringLiteral("/home"));
}

void cycleChannel(state::Container& container, int delta)
{
    const std::optional<QString> serverId = container.read(selectedServerIdProvider.ref()).value();
    if (!serverId) {
        return;
    }
    const QList<ChannelCategory>* categories = container.read(channelsProvider(*serverId)).valueOrNull();
    if (!categories) {
        return;
    }
    // One list across the categories, in their order, so that a step from the last channel of one
    // lands on the first of the next.
    QStringList flat;
    for (const ChannelCategory& category : *categories) {
        for (const Channel& channel : category.channels) {
            flat << channel.id;
        }
    }
    if (flat.isEmpty()) {
        return;
    }
    const std::optional<QString> open = openChannelId(container);
    // Stays -1 when no channel is open, and also when the open one is not in this list, as with a
    // direct message.
    const qsizetype at = open ? flat.indexOf(*open) : -1;
    const qsizetype n = flat.size();
    // With nothing to start from, a forward step takes the first channel and a backward one the
    // last. Otherwise the step wraps round. C++ keeps the sign in a remainder, hence the added n:
    // with five channels, at 0 and delta -1, -1 % 5 is -1, plus 5 is 4, the last one.
    const qsizetype target = at < 0 ? (delta < 1 ? n - 1 : 0) : (((at + delta) % n) + n) % n;
    if (const auto location = channelLocation(flat.at(target))) {
        appRouter(container).go(*location);
    }
}

} // namespace

void performAppIntent(state::Container& container, const AppIntent& intent)
{
    // The lambda is compiled once for each intent type, and if constexpr drops the other branches,
    // so i.delta and i.index need to exist just in their own types.
    std::visit(
        [&container](const auto& i) {
            using I = std::decay_t<decltype(i)>;
            // Signed out the palette would hold only the pane toggles, whose change shows
            // nowhere until after signing in: it does not open there.
            if constexpr (std::is_same_v<I, OpenCommandPaletteIntent>) {
                if (!settingsReachable(appRouter(container))) {
                    return;
                }
            }
            if constexpr (std::is_same_v<I, OpenCommandPaletteIntent>) {
                if (QWidget* context = navContext()) {
                    showCommandPalette(context, container);
                }
            } else if constexpr (std::is_same_v<I, OpenSettingsIntent>) {
                openSettingsUnlessSigningIn(appRouter(container));
            } else if constexpr (std::is_same_v<I, ToggleSidebarIntent>) {
                container.read(paneLayoutProvider.ref()).toggleSidebar();
            } else if constexpr (std::is_same_v<I, ToggleMembersIntent>) {
                container.read(paneLayoutProvider.ref()).toggleMembers();
            } else if constexpr (std::is_same_v<I, SearchChannelIntent>) {
                const std::optional<QString> channelId = openChannelId(container);
                QWidget* context = navContext();
                if (channelId && context && channelSearchOpener()) {
                    channelSearchOpener()(context, container, *channelId);
                }
            } else if constexpr (std::is_same_v<I, ShowShortcutsIntent>) {
                if (QWidget* context = navContext()) {
                    showShortcutSheet(context);
                }
            } else if constexpr (std::is_same_v<I, ToggleMuteIntent> || std::is_same_v<I, ToggleDeafenIntent>) {
                VoiceSessionNotifier& voice = container.read(voiceSessionProvider.ref());
                // Mute and deafen keys act only during a voice connection that has a channel.
                if (!voice.value().connected || !voice.value().channelId) {
                    return;
                }
                // The task is not awaited: it runs at once up to its first suspension, and the
                // rest follows from the event loop after this function has returned.
                toggleAndSay(voice, std::is_same_v<I, ToggleDeafenIntent>);
            } else if constexpr (std::is_same_v<I, CycleChannelIntent>) {
                cycleChannel(container, i.delta);
            } else if constexpr (std::is_same_v<I, JumpToServerIntent>) {
                jumpToServer(container, i.index);
            }
        },
        intent);
}

} // namespace ostrim
