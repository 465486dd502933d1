// The members views in the gallery: the members pane of the demo server and the body of
// its roles dialog, over the shared signed-in demo session.
#include <QHBoxLayout>

#include "features/people/presentation/members_panel.h"
#include "features/servers/presentation/roles_dialog.h"
#include "gallery_section.h"
#include "servers_demo.h"

namespace ostrim::gallery {

QList<GallerySection> membersSections()
{
    return {
        {QStringLiteral("Members pane"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* pane = new MembersPanel(*demo.container, demo.serverId("hq"));
             pane->setFixedSize(240, 420);
             return static_cast<QWidget*>(pane);
         }},
        {QStringLiteral("Roles and permissions"),
         [] {
             ServersDemo& demo = ServersDemo::instance();
             auto* body = new detail::RolesDialogBody(*demo.container, demo.serverId("hq"));
             body->setFixedWidth(460);
             return static_cast<QWidget*>(body);
         }},
    };
}

} // namespace ostrim::gallery
