// The game room in the gallery: the roster and a player's detail over the demo session's
// CS2 squad, a room on a server without statistics keys, the loading and empty states, the
// match cards of the squad's channel, and the Steam and live-tracking dialogs.
#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include "features/game_room/presentation/cs2_match_card.h"
#include "features/game_room/presentation/game_room_view.h"
#include "features/game_room/presentation/game_skeletons.h"
#include "features/game_room/presentation/gsi_setup_dialog.h"
#include "features/game_room/presentation/roster_view.h"
#include "features/steam/presentation/steam_connect_screen.h"
#include "gallery_section.h"
#include "servers_demo.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/box_layouts.h"
#include "tools/devbackend/demo_seed.h"
#include "tools/devbackend/dev_backend.h"
#include "tools/devbackend/dev_store.h"

namespace ostrim::gallery {

namespace {

// Fixes both dimensions and hands the same widget back, so a view can be built, sized and returned
// in one expression. It takes no ownership; the caller still has to place the widget.
QWidget* sized(QWidget* w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

// Adding an item to the layout makes it a child of the new widget, so an item must not be used in
// a second row.
QWidget* side(const QList<QWidget*>& items)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignTop);
    }
    // The stretch takes the spare width, so the items stay together at the left.
    layout->addStretch(1);
    return w;
}

// Builds the demo id from a prefixed name: user("bob") asks for the id of "user:bob". The prefix
// has to match the one the demo data was seeded with, or the id finds nobody.
QString user(const char* name) { return dev::demoId(QStringLiteral("user:") + QLatin1String(name)); }

// The squad channel's match messages, oldest first, as the client reads them.
QList<Message> squadMatches()
{
    ServersDemo& demo = ServersDemo::instance();
    QList<QJsonObject> found;
    for (const QJsonObject& m : std::as_const(demo.backend->store().messages)) {
        // A message without metadata gives an undefined value here, which is not an object, so
        // plain chat messages in the same channel drop out.
        if (m.value("channel_id").toString() == demo.channelId("cs2") && m.value("metadata").isObject()) {
            found << m;
        }
    }
    // The times are compared as text, which gives time order only while they share one format with
    // the largest unit first. Messages with equal times may come out in either order.
    std::sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value("created_at").toString() < b.value("created_at").toString();
    });
    QList<Message> messages;
    for (const QJsonObject& m : found) {
        messages << Message::fromJson(m);
    }
    return messages;
}

} // namespace

QList<GallerySection> gameSections()
{
    // The lambdas run when a panel builds its section, not when this list is made. Each call
    // creates new views, because a widget can sit in one panel at a time, while the demo session
    // behind them is shared.
    return {
        {QStringLiteral("Game room roster"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             return sized(new GameRoomView(*demo.container, demo.serverId("night"), demo.channelId("cs2")), 640, 640);
         }},
        {QStringLiteral("Game room detail"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* view = new GameRoomView(*demo.container, demo.serverId("night"), demo.channelId("cs2"));
             // Selects the player by id in place of a click, before the view is shown.
             view->_select(user("bob"));
             return sized(view, 640, 1500);
         }},
        {QStringLiteral("Game room without keys"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             return sized(new GameRoomView(*demo.container, demo.serverId("hq"), demo.channelId("scrims")), 640, 300);
         }},
        {QStringLiteral("Game room states"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             // The body is built directly from a roster with an empty first member, so this state
             // does not depend on what the demo session holds.
             auto* empty = new RosterBody(*demo.container, GameRoomRoster{{}, 4, 0, {true, true, true}}, demo.channelId("cs2"),
                                          std::nullopt, {}, {});
             // An empty server id puts the view in its state without a server.
             auto* noServer = new GameRoomView(*demo.container, QString(), demo.channelId("cs2"));
             return vbox({side({sized(new RosterSkeleton, 300, 260), sized(new DetailSkeleton, 300, 260)}),
                          side({sized(empty, 400, 300), sized(noServer, 220, 300)})},
                         16);
         }},
        {QStringLiteral("Match cards"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             QList<QWidget*> cards;
             for (const Message& m : squadMatches()) {
                 cards << new Cs2MatchCard(*demo.container, m);
             }
             // This message has a kind and no other match data, so the card has to draw itself
             // with the remaining fields missing.
             Message bare;
             bare.metadata = QJsonObject{{"kind", "cs2_match"}};
             cards << new Cs2MatchCard(*demo.container, bare);
             QWidget* column = vbox(cards, 8);
             column->setFixedWidth(Cs2MatchCard::maxWidth);
             return column;
         }},
        {QStringLiteral("Steam link dialog"),
         [] { return sized(makeSteamConnectDialog(*ServersDemo::instance().container), 560, 640); }},
        {QStringLiteral("Live tracking dialog"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             return sized(makeGsiSetupDialog(*demo.container, demo.channelId("cs2")), 560, 320);
         }},
    };
}

} // namespace ostrim::gallery
