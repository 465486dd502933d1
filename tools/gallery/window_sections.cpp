// The window's own views in the gallery: the title bar over the demo session at a channel,
// the command palette with the session's channels, servers and conversations, and the
// shortcut sheet.
#include <optional>

#include <QVBoxLayout>

#include "app/title_bar.h"
#include "core/router/app_router.h"
#include "core/router/router.h"
#include "app/shortcut_sheet.h"
#include "features/command_palette/presentation/command_palette.h"
#include "features/servers/selected_server.h"
#include "gallery_section.h"
#include "servers_demo.h"

namespace ostrim::gallery {

namespace {

// The title bar reads the app router: here the demo's own, at its channel, with its server
// selected.
ServersDemo& demoWithRouter()
{
    ServersDemo& demo = ServersDemo::instance();
    if (!demo.container->exists(routerProvider.ref())) {
        std::shared_ptr<Router> router(demo.router.get(), [](Router*) {});
        demo.container->overrideProvider(routerProvider.ref(), [router] {
            return std::make_unique<state::StateHolder<std::shared_ptr<Router>>>([router](auto&) { return router; });
        });
        // Built with the choice, so the sign-in still under way (a change of user, which
        // takes the choice home) keeps it.
        const std::optional<QString> hq = demo.serverId("hq");
        if (demo.container->exists(selectedServerIdProvider.ref())) {
            demo.container->read(selectedServerIdProvider.ref()).set(hq);
        } else {
            demo.container->overrideProvider(selectedServerIdProvider.ref(), [hq] {
                return std::make_unique<state::StateHolder<std::optional<QString>>>([hq](auto&) { return hq; });
            });
        }
    }
    return demo;
}

} // namespace

QList<GallerySection> windowSections()
{
    return {
        {QStringLiteral("Title bar"),
         [] {
             return new detail::TitleBar(*demoWithRouter().container);
         }},
        {QStringLiteral("Command palette"),
         [] {
             auto* palette = new detail::CommandPalette(*demoWithRouter().container);
             palette->setFixedSize(detail::CommandPalette::maxWidth, 560);
             return palette;
         }},
        {QStringLiteral("Shortcut sheet"),
         [] {
             auto* sheet = new detail::ShortcutSheet;
             sheet->setFixedSize(sheet->sizeHint().boundedTo(QSize(detail::ShortcutSheet::maxWidth, 900)));
             return sheet;
         }},
    };
}

} // namespace ostrim::gallery
