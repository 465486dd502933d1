// The servers and channels views in the gallery: the rail, the channel pane of a server
// with every kind of channel, the add-server dialog's two views and the direct-message
// pane, all over one signed-in demo session.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/state/state.h"
#include "features/channels/presentation/channel_list_panel.h"
#include "features/shell/presentation/dm_list_panel.h"
#include "features/servers/presentation/add_server_dialog.h"
#include "features/shell/presentation/server_list_sidebar.h"
#include "gallery_section.h"
#include "servers_demo.h"

namespace ostrim::gallery {

namespace {

// Sets the items side by side from the left with their tops level. The stretch at the end takes up
// spare width, which would otherwise be shared out between them. The layout makes the items
// children of w, so deleting w deletes them too.
QWidget* row(const QList<QWidget*>& items)
{
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignTop);
    }
    layout->addStretch(1);
    return w;
}

QWidget* sized(QWidget* w, int width, int height)
{
    w->setFixedSize(width, height);
    return w;
}

} // namespace

// Each lambda makes new widgets over the one shared session, so a change made through one section
// can show in the others.
QList<GallerySection> serversSections()
{
    return {
        {QStringLiteral("Server rail"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* onServer = new ServerListSidebar(*demo.container, demo.serverId("hq"), {});
             // No server id here, so the two rails show the same session with a server selected
             // and with none.
             auto* atHome = new ServerListSidebar(*demo.container, std::nullopt, {});
             return row({sized(onServer, ServerListSidebar::kWidth, 520), sized(atHome, ServerListSidebar::kWidth, 520)});
         }},
        {QStringLiteral("Channel pane"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* hq = new ChannelListPanel(*demo.container, demo.serverId("hq"));
             auto* night = new ChannelListPanel(*demo.container, demo.serverId("night"));
             // Two panes of 240 and the gap of 16 need 496 pixels in width.
             return row({sized(hq, 240, 720), sized(night, 240, 720)});
         }},
        {QStringLiteral("Add-server dialog"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             // The two views belong to one dialog class. The first instance stays in the view it
             // opens with, and setShowJoin(true) switches the second, so both can be seen without
             // a click.
             auto* choice = new detail::AddServerDialog(*demo.container);
             auto* join = new detail::AddServerDialog(*demo.container);
             join->setShowJoin(true);
             auto* both = new QWidget;
             auto* column = new QVBoxLayout(both);
             column->setContentsMargins(0, 0, 0, 0);
             column->setSpacing(16);
             column->addWidget(choice, 0, Qt::AlignLeft);
             column->addWidget(join, 0, Qt::AlignLeft);
             return both;
         }},
        {QStringLiteral("Direct-message pane"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             // A row of one item: the stretch and the top alignment keep the pane in the corner at
             // its own size.
             return row({sized(new DmListPanel(*demo.container), 240, 240)});
         }},
    };
}

} // namespace ostrim::gallery
