/*
 * Builds a server's drop-down menu and the dialogs behind its entries. showServerMenu looks the
 * server up, waits for a choice and dispatches on the entry's value string, so the strings in
 * serverMenuEntries and in that chain of comparisons have to match. The dialogs are coroutines
 * that show a dialog and wait for it: a rename is requested while its dialog is still open, a
 * leave or delete only after the confirmation has closed. Widgets needed after an await are held
 * in QPointers and tested again, because they can be destroyed while the coroutine is suspended.
 */
#include "features/servers/presentation/server_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/router/locations.h"
#include "core/router/router.h"
#include "core/router/router_lookup.h"
#include "core/theme/halvo_colors.h"
#include "features/auth/signed_in_user.h"
#include "features/github/presentation/ai_propose_dialog.h"
#include "features/github/presentation/github_webhook_setup.h"
#include "features/servers/presentation/roles_dialog.h"
#include "shared/widgets/view_parts.h"
#include "features/servers/selected_server.h"
#include "features/servers/servers_notifier.h"
#include "features/status/presentation/server_status_dialog.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// Only the label is decoded as UTF-8. Glyph and value are read as Latin-1, which is enough for the
// plain identifiers they hold.
IconMenu::Entry entry(const char* glyph, const char* label, const char* value)
{
    return {QString::fromLatin1(glyph), &HalvoColors::textSecondary, QString::fromUtf8(label), nullptr,
            QString::fromLatin1(value)};
}

// Gives a copy rather than a pointer into the list: showServerMenu keeps it across awaits, during
// which the list can be replaced. A list that has not arrived and an id that is not in it both
// give nullopt.
std::optional<Server> findServer(state::Container& container, const QString& serverId)
{
    if (const QList<Server>* list = container.read(serversProvider.ref()).valueOrNull()) {
        for (const Server& s : *list) {
            if (s.id == serverId) {
                return s;
            }
        }
    }
    return std::nullopt;
}

// After the server is gone the pane must not keep showing it.
void leaveForHome(QPointer<QWidget> context, state::Container& container, QPointer<Router> router,
                  const QString& serverId)
{
    auto& selected = container.read(selectedServerIdProvider.ref());
    // Cleared only while the departed server is still the selected one: the user may have picked
    // another during the request, and that choice must stay.
    if (selected.value() == serverId) {
        selected.set(std::nullopt);
    }
    // The selection is reset even if the widget or the router has died meanwhile; only the
    // navigation needs them.
    if (context && router) {
        router->go(QStringLiteral("/home"));
    }
}

} // namespace

QList<IconMenu::Entry> serverMenuEntries(bool owner)
{
    // Owner and member share the value "leave" and differ only in the label.
    // showLeaveOrDeleteDialog works out the ownership again to choose the request.
    IconMenu::Entry last = entry("logout", owner ? "Delete Server" : "Leave Server", "leave");
    last.glyphColor = &HalvoColors::danger;
    last.labelColor = &HalvoColors::danger;
    return {
        entry("person_add", "Invite People", "invite"),
        entry("merge_type", "Pull Requests", "pulls"),
        entry("shield", "Roles & Permissions", "roles"),
        entry("auto_awesome", "Ask AI for a Change", "ai"),
        entry("smart_toy", "Bots & Webhooks", "webhooks"),
        entry("monitor_heart", "Server Status", "status"),
        entry("settings", "Server Settings", "settings"),
        IconMenu::divider(),
        last,
    };
}

ServerMenuDialogs& serverMenuDialogs()
{
    // Created on first use and shared from then on; the caller gets a reference, so what start-up
    // code assigns here is what showServerMenu finds later.
    static ServerMenuDialogs dialogs;
    return dialogs;
}

bool ownsServer(state::Container& container, const Server& server)
{
    const std::optional<QString> me = signedInUserId(container);
    return me && *me == server.ownerId;
}

// serverId comes by value so that the coroutine's frame owns it. container is a reference and has
// to outlive the menu and the dialog opened from it.
QCoro::Task<> showServerMenu(QWidget* headerWidget, state::Container& container, QString serverId)
{
    QPointer<QWidget> header(headerWidget);
    const std::optional<Server> server = findServer(container, serverId);
    // The header's width becomes the menu's minimum width below, so a header without any width
    // opens nothing.
    if (!server || !header || header->width() <= 0) {
        co_return;
    }
    auto* menu = new IconMenu(serverMenuEntries(ownsServer(container, *server)), {&HalvoColors::surfaceHigh, 48, 16, 10},
                              {}, header);
    // The menu is at least as wide as the header and is anchored at the header's lower left
    // corner: under a header of 240 by 48 it is 240 wide or more, from the point (0, 48) in the
    // header's coordinates.
    menu->setMinimumWidth(header->width());
    // Completes once the menu has closed, so a dialog opened below is not closed with it.
    const QVariant choice = co_await IconMenu::choose(menu, header, header->mapToGlobal(QPoint(0, header->height())));
    // An invalid QVariant means that no entry was chosen. The header is tested again because it
    // may have been destroyed while the menu was open.
    if (!choice.isValid() || !header) {
        co_return;
    }
    const QString value = choice.toString();
    if (value == QLatin1String("invite")) {
        // A server without an invite code still opens the dialog, with an empty string that leaves
        // Copy disabled.
        co_await showInviteDialog(header, server->inviteCode.value_or(QString()));
    } else if (value == QLatin1String("pulls")) {
        const std::optional<QString> location = pullRequestsLocation(server->id);
        if (location) {
            openScreen(routerFor(header), *location);
        }
    } else if (value == QLatin1String("roles")) {
        co_await showRolesDialog(header, container, server->id);
    } else if (value == QLatin1String("ai")) {
        co_await showAiProposeDialog(header, container, server->id);
    } else if (value == QLatin1String("webhooks")) {
        // Copied out of the shared struct, so the callable stays alive through the await even if
        // the member is assigned again meanwhile. An empty std::function tests false and the entry
        // does nothing.
        if (const auto open = serverMenuDialogs().webhooks) {
            co_await open(header, container, server->id);
        }
    } else if (value == QLatin1String("status")) {
        co_await showServerStatusDialog(header, container);
    } else if (value == QLatin1String("settings")) {
        co_await showServerSettingsDialog(header, container, *server);
    } else if (value == QLatin1String("leave")) {
        co_await showLeaveOrDeleteDialog(header, container, *server);
    }
}

QCoro::Task<> showInviteDialog(QWidget* context, QString inviteCode)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new detail::TextLabel(QStringLiteral("Share this invite code:"), TextStyle::bodySmall));
    column->addSpacing(8);
    auto* box = new detail::RoundedBox(&HalvoColors::background, nullptr, 6);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    auto* code = new detail::TextLabel(inviteCode, TextStyle::bodyMedium, &HalvoColors::textPrimary);
    code->setMonospace(true);
    code->setWeight(600);
    // Lets the user select the code by hand, beside the Copy button.
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(code, 1);
    auto* copy = new detail::IconButton(QStringLiteral("content_copy"), 16, &HalvoColors::textSecondary, QSize(20, 20),
                                        QStringLiteral("Copy"));
    // Copying nothing would empty the clipboard and still claim success.
    copy->setEnabled(!inviteCode.isEmpty());
    row->addWidget(copy);
    column->addWidget(box);

    // The action exists before the dialog because the options carry it into the constructor; its
    // handler is set afterwards because it needs the dialog it closes.
    auto* close = new AppDialogAction(QStringLiteral("Close"));
    AppDialogOptions options;
    options.actions = {close};
    options.scrollable = true;
    auto* dialog = new AppDialog(QStringLiteral("Invite People"), body, options);
    QPointer<AppDialog> self(dialog);
    close->setOnPressed([self] { detail::closeDialogOf(self); });
    // With the dialog as context object the connection ends when the dialog is destroyed. The code
    // is captured by value, so the handler does not depend on this coroutine's frame.
    QObject::connect(copy, &QAbstractButton::clicked, dialog, [self, inviteCode] {
        QGuiApplication::clipboard()->setText(inviteCode);
        showToast(self, QStringLiteral("Invite code copied!"));
    });
    co_await showDialog(context, dialog);
}

QCoro::Task<> showServerSettingsDialog(QWidget* context, state::Container& container, Server server)
{
    // As wide as the dialog's body: the repositories' cards reach its right edge.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new detail::LabelledField(QStringLiteral("Server name"), QString(), body);
    name->field()->setText(server.name);
    column->addWidget(name);
    column->addSpacing(24);
    auto* caption = new detail::TextLabel(QStringLiteral("LINKED REPOSITORY"), TextStyle::labelSmall, &HalvoColors::textSecondary);
    caption->setWeight(600);
    column->addWidget(caption);
    column->addSpacing(10);
    auto* repositories = new GitHubWebhookSetup(container, server.id, body);
    // None and one share the singular: counts 0 and 1 give "LINKED REPOSITORY", 2 and more the
    // plural. The caption is the context object, so no count reaches it after its destruction.
    QObject::connect(repositories, &GitHubWebhookSetup::shownCountChanged, caption, [caption](int count) {
        caption->setText(count > 1 ? QStringLiteral("LINKED REPOSITORIES") : QStringLiteral("LINKED REPOSITORY"));
    });
    column->addWidget(repositories);

    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* save = new AppDialogAction(QStringLiteral("Save"), {}, {.primary = true});
    AppDialogOptions options;
    options.actions = {cancel, save};
    options.scrollable = true;
    options.onSubmit = pressing(save);
    auto* dialog = new AppDialog(QStringLiteral("Server Settings"), body, options);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    const QString serverId = server.id;
    // The id is copied, but container is captured by reference and must live at least as long as
    // the dialog can be pressed.
    save->setOnPressed([self, name, serverId, &container] {
        const QString trimmed = name->text().trimmed();
        // A name of nothing but spaces trims to an empty one: the press is ignored and the dialog
        // stays open for another try. A name typed with spaces around it is sent without them.
        if (trimmed.isEmpty()) {
            return;
        }
        // A coroutine lambda without captures, started at once: its arguments are copied into the
        // coroutine's frame, whereas captures would live in the temporary closure and be gone
        // after the first suspension. The handler itself returns without waiting for the request.
        [](QPointer<AppDialog> self, state::Container& container, QString serverId, QString trimmed) -> QCoro::Task<> {
            try {
                co_await container.read(serversProvider.ref()).renameServer(serverId, trimmed);
            } catch (...) {
                if (self) {
                    showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not rename the server.")),
                              {.kind = ToastKind::error});
                }
            }
            detail::closeDialogOf(self);
        }(self, container, serverId, trimmed);
    });
    name->field()->setFocus();
    co_await showDialog(context, dialog);
}

QCoro::Task<> showLeaveOrDeleteDialog(QWidget* contextWidget, state::Container& container, Server server)
{
    QPointer<QWidget> context(contextWidget);
    // Decided once, so that the question, the button, the request and the error text all speak of
    // the same action.
    const bool owner = ownsServer(container, server);
    const QString verb = owner ? QStringLiteral("Delete") : QStringLiteral("Leave");
    auto* text = new detail::TextLabel(QStringLiteral("Are you sure you want to ") + verb + QStringLiteral(" \"") + server.name
                                           + QStringLiteral("\"?"),
                                       TextStyle::bodyMedium);
    text->setWordWrap(true);
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* confirm = new AppDialogAction(verb, {}, {.danger = true});
    AppDialogOptions options;
    options.actions = {cancel, confirm};
    options.scrollable = true;
    auto* dialog = new AppDialog(verb + QStringLiteral(" Server"), text, options);
    QPointer<AppDialog> self(dialog);
    cancel->setOnPressed([self] { detail::closeDialogOf(self); });
    confirm->setOnPressed([self] {
        // The true given here becomes the dialog's result, and the code after the await goes on
        // only for that. An empty result converts to false and sends nothing.
        if (DialogRoute* route = self ? dialogRouteOf(self) : nullptr) {
            route->close(true);
        }
    });
    const QVariant result = co_await showDialog(context, dialog);
    if (!result.toBool() || !context) {
        co_return;
    }
    // Looked up while the context is known to be alive. It may be gone once the request is
    // answered, so leaveForHome tests both pointers.
    QPointer<Router> router = routerFor(context);
    try {
        ServersNotifier& servers = container.read(serversProvider.ref());
        // The conditional evaluates only the chosen branch, so a single request is sent. Both
        // calls give the same task type, which lets one co_await serve them.
        co_await (owner ? servers.deleteServer(server.id) : servers.leaveServer(server.id));
    } catch (...) {
        // The dialog is gone already: without a toast the failure would pass unseen.
        if (context) {
            showToast(context,
                      friendlyApiError(std::current_exception(),
                                       owner ? QStringLiteral("Could not delete the server.") : QStringLiteral("Could not leave the server.")),
                      {.kind = ToastKind::error});
        }
        co_return;
    }
    // Reached only after success: a failed request has returned above and leaves the selection and
    // the screen as they were.
    leaveForHome(context, container, router, server.id);
}

} // namespace ostrim
