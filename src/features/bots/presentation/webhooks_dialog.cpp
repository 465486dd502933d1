/*
 * Shows a server's webhooks in a dialog, and lets the user add and delete them. The list widget
 * watches the webhooks and the channels and redraws itself from their current state on every
 * change. Creating runs through two further dialogs, the form and then the new address, while
 * deleting asks for confirmation first. These flows are coroutines that wait for a dialog or the
 * backend, and widgets may be deleted meanwhile, so they hold guarded pointers and check them
 * after each wait.
 */
#include "features/bots/presentation/webhooks_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/theme/halvo_colors.h"
#include "features/bots/webhooks_notifier.h"
#include "features/channels/channels_notifier.h"
#include "shared/widgets/view_parts.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/widget_swap.h"

namespace ostrim {

namespace {

// Made without a parent: the layout it is added to gives it one. The text can be selected with the
// mouse, so it can also be copied by hand.
detail::TextLabel* mono(const QString& text, int pixels, detail::ColorSlot color)
{
    auto* label = new detail::TextLabel(text, TextStyle::bodySmall, color);
    label->setMonospace(true);
    label->setPixelSize(pixels);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* usageSnippet()
{
    auto* box = new detail::RoundedBox(&HalvoColors::surfaceRaised, &HalvoColors::border, 4);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(8, 8, 8, 8);
    l->addWidget(mono(QStringLiteral("curl -X POST <webhook-url> \\\n"
                                     "  -H 'Content-Type: application/json' \\\n"
                                     "  -d '{\"content\": \"Build passed\"}'"),
                      11, &HalvoColors::textSecondary));
    return box;
}

} // namespace

// Keeps the order of the categories and of the channels in them; the first entry becomes the
// preselected channel of the creation form.
QList<Channel> webhookChannels(const QList<ChannelCategory>& categories)
{
    QList<Channel> out;
    for (const ChannelCategory& category : categories) {
        for (const Channel& channel : category.channels) {
            if (channel.type == ChannelType::text) {
                out.append(channel);
            }
        }
    }
    return out;
}

// Looks through channels of every type, not just text. A list that is not there yet (null) and an
// id that is not in it both give the fallback text, and the row is drawn again once the channels
// change.
QString webhookChannelText(const QList<ChannelCategory>* categories, const QString& channelId)
{
    if (categories) {
        for (const ChannelCategory& category : *categories) {
            for (const Channel& channel : category.channels) {
                if (channel.id == channelId) {
                    return QStringLiteral("#") + channel.name;
                }
            }
        }
    }
    return QStringLiteral("Unknown channel");
}

// `url` is taken by value because the coroutine goes on after its caller's expression has ended,
// and the Copy handler needs its own copy too.
QCoro::Task<> showWebhookAddressDialog(QWidget* context, QString url)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* warning = detail::sizedLabel(QStringLiteral("It is shown once. The list never returns the token again, so if you lose it you "
                                         "will need a new webhook."),
                          12, &HalvoColors::warning);
    warning->setWordWrap(true);
    column->addWidget(warning);
    column->addSpacing(12);
    auto* address = mono(url, 11, &HalvoColors::textPrimary);
    address->setWordWrap(true);
    column->addWidget(address);

    auto* copy = new AppDialogAction(QStringLiteral("Copy"));
    auto* done = new AppDialogAction(QStringLiteral("Done"));
    AppDialogOptions options;
    options.icon = QStringLiteral("key");
    options.actions = {copy, done};
    auto* dialog = new AppDialog(QStringLiteral("Copy this URL now"), body, options);
    // The handlers hold the dialog weakly, since they must not touch it once it has been deleted.
    QPointer<AppDialog> self(dialog);
    done->setOnPressed([self] { detail::closeDialogOf(self); });
    copy->setOnPressed([self, url] {
        // The clipboard is filled first and does not depend on the dialog; only the toast and the
        // closing need it.
        QGuiApplication::clipboard()->setText(url);
        if (self) {
            showToast(self, QStringLiteral("Webhook URL copied"));
            detail::closeDialogOf(self);
        }
    });
    co_await showDialog(context, dialog);
}

namespace detail {

// Both watches only call `refresh`, which reads the current state itself. The direct call at the
// end draws the first view without waiting for a change.
WebhookList::WebhookList(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)), _layout(new QVBoxLayout(this)),
      _parking(std::make_unique<FocusParking>(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _watch = _container.watch(webhooksProvider(_serverId), [this] { refresh(); });
    _channelsWatch = _container.watch(channelsProvider(_serverId), [this] { refresh(); });
    refresh();
}

WebhookList::~WebhookList() = default;

QStringList WebhookList::rowTexts() const { return _rowTexts; }

// Builds one row and appends its text to `_rowTexts`, so it must be called in display order and
// only after `refresh` has cleared that list. A webhook "Bot" in the channel "general" is recorded
// as "Bot #general".
QWidget* WebhookList::row(const WebhookInfo& webhook)
{
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 6, 0, 6);
    r->setSpacing(0);
    r->addWidget(new GlyphView(QStringLiteral("smart_toy_outlined"), 14, &HalvoColors::textSecondary, QSize(14, 14)), 0, Qt::AlignVCenter);
    r->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(detail::sizedLabel(webhook.name, 12, &HalvoColors::textPrimary, 500));
    const QString channel =
        webhookChannelText(_container.read(channelsProvider(_serverId)).valueOrNull(), webhook.channelId);
    _rowTexts << webhook.name + QStringLiteral(" ") + channel;
    texts->addWidget(detail::sizedLabel(channel, 11, &HalvoColors::textMuted));
    r->addLayout(texts, 1);
    auto* del = new IconButton(QStringLiteral("delete_outline"), 14, &HalvoColors::danger, QSize(28, 28),
                               QStringLiteral("Delete webhook"));
    // Tells this row's bin from the others' when the rows are built anew.
    del->setObjectName(QStringLiteral("delete-") + webhook.id);
    r->addWidget(del);
    QPointer<WebhookList> self(this);
    // A copy, because `webhook` refers into the holder's list, which may be replaced while the row
    // or the confirmation is still open.
    const WebhookInfo target = webhook;
    connect(del, &QAbstractButton::clicked, this, [self, target] {
        if (!self) {
            return;
        }
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would live in the temporary lambda, which is gone once the coroutine first suspends and
        // the handler returns.
        [](QPointer<WebhookList> self, WebhookInfo target) -> QCoro::Task<> {
            const bool confirmed = co_await showConfirmDialog(
                self, QStringLiteral("Delete ") + target.name + QStringLiteral("?"),
                QStringLiteral("Anything posting to its URL stops working."), QStringLiteral("Delete"));
            // The list may have been deleted while the question was open, for instance by closing
            // the dialog around it.
            if (!confirmed || !self) {
                co_return;
            }
            try {
                co_await self->_container.read(webhooksProvider(self->_serverId)).remove(target.id);
            } catch (...) {
                // Checked again, as the request was another wait.
                if (self) {
                    showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not delete that webhook.")),
                              {.kind = ToastKind::error});
                }
            }
        }(self, target);
    });
    return w;
}

// Picks one of four views from the state, in this order: loading, error, empty, rows. Each is
// built from nothing and then swapped for the one shown, with `_kind` naming the choice.
void WebhookList::refresh()
{
    const auto& state = _container.read(webhooksProvider(_serverId)).state();
    QWidget* next = nullptr;
    _rowTexts.clear();
    // Asked first because a loading state can still carry the last value; the spinner then takes
    // the place of the old rows.
    if (state.isLoading()) {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        l->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
        _kind = QStringLiteral("loading");
    } else if (state.hasError()) {
        QPointer<WebhookList> self(this);
        // The retry only starts a refresh on the holder. Its state changes come back through the
        // watch and redraw the list.
        next = new ApiErrorView(state.errorPtr(), [self] {
            if (self) {
                self->_container.read(webhooksProvider(self->_serverId)).refresh();
            }
        });
        _kind = QStringLiteral("error");
    } else if (const QList<WebhookInfo>* list = state.valueOrNull(); !list || list->isEmpty()) {
        next = new QWidget;
        auto* l = new QVBoxLayout(next);
        l->addWidget(detail::sizedLabel(QStringLiteral("No webhooks yet."), 12, &HalvoColors::textMuted), 0, Qt::AlignCenter);
        _kind = QStringLiteral("empty");
    } else {
        auto* rows = new QWidget;
        auto* l = new QVBoxLayout(rows);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        for (const WebhookInfo& w : *list) {
            l->addWidget(row(w));
        }
        // Takes up the spare height, so a few rows stay at the top instead of spreading out.
        l->addStretch(1);
        next = bareScrollArea(rows);
        _kind = QStringLiteral("rows");
    }
    // The rows are built anew for every change of the list or the channels: the keyboard stays
    // on the row's button it was on.
    swapShown(*_parking, _layout, _shown, next);
    // Remembered as the view the next refresh has to replace.
    _shown = next;
}

// Asks for a name and a channel, creates the webhook, then shows its address. Without a text
// channel there is nothing to post into, so it ends with a toast before any form opens; channels
// that have not loaded are treated the same way.
QCoro::Task<> WebhookList::_create()
{
    QPointer<WebhookList> self(this);
    const QList<ChannelCategory>* categories = _container.read(channelsProvider(_serverId)).valueOrNull();
    const QList<Channel> channels = categories ? webhookChannels(*categories) : QList<Channel>();
    if (channels.isEmpty()) {
        showToast(this, QStringLiteral("This server has no text channels"), {.kind = ToastKind::error});
        co_return;
    }
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new LabelledField(QStringLiteral("Name"), QString());
    name->field()->setText(QStringLiteral("Bot"));
    column->addWidget(name);
    column->addSpacing(12);
    QList<SelectOption<QString>> options;
    for (const Channel& c : channels) {
        options.append({c.id, QStringLiteral("#") + c.name});
    }
    // Shared between the select's handler and this coroutine, which reads the choice only after
    // the form and its select are gone. It starts as the first channel, so leaving the select
    // alone still gives a valid id.
    auto chosen = std::make_shared<QString>(channels.first().id);
    auto* select = new DesktopSelect<QString>(options, *chosen, {});
    select->setOnChanged([chosen, select](const QString& id) {
        *chosen = id;
        select->setValue(id);
    });
    column->addWidget(select);

    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* create = new AppDialogAction(QStringLiteral("Create"));
    AppDialogOptions dialogOptions;
    dialogOptions.actions = {cancel, create};
    dialogOptions.width = 420;
    // Submitting the form takes the same path as a press on Create.
    dialogOptions.onSubmit = pressing(create);
    auto* dialog = new AppDialog(QStringLiteral("New webhook"), body, dialogOptions);
    QPointer<AppDialog> form(dialog);
    QPointer<QLineEdit> field(name->field());
    cancel->setOnPressed([form] { closeDialogOf(form); });
    // The typed name travels in the result: the form is deleted once it has closed.
    create->setOnPressed([form, field] {
        // Without a dialog or its route there is nothing to close, and the press does nothing.
        if (DialogRoute* route = form ? dialogRouteOf(form) : nullptr) {
            route->close(field ? field->text() : QString());
        }
    });
    name->field()->setFocus();
    const QVariant result = co_await showDialog(this, dialog);
    // An invalid result means no name was handed over, so nothing is created. An emptied name
    // field still counts as a result, since an empty string is a valid variant.
    if (!result.isValid() || !self) {
        co_return;
    }
    try {
        // The name is trimmed here, so "  CI bot " is sent as "CI bot". `chosen` holds the channel
        // picked last.
        const WebhookInfo created =
            co_await self->_container.read(webhooksProvider(self->_serverId)).create(*chosen, result.toString().trimmed());
        if (self) {
            co_await showWebhookAddressDialog(self, created.url.value_or(QString()));
        }
    } catch (...) {
        // A failure is told only while the list still exists; otherwise it is dropped, as there is
        // no widget to show the toast on.
        if (self) {
            showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not create that webhook.")),
                      {.kind = ToastKind::error});
        }
    }
}

} // namespace detail

// The list keeps a reference to `container`, which therefore has to outlive the dialog. The task
// ends when the dialog has closed.
QCoro::Task<> showWebhooksDialog(QWidget* context, state::Container& container, QString serverId)
{
    auto* body = new QWidget;
    // The height is fixed, so the dialog keeps its size while the list switches between spinner,
    // message and rows. The list takes what the texts above it leave and scrolls the rest.
    body->setFixedHeight(360);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* intro = detail::sizedLabel(QStringLiteral("A webhook is a URL that posts into one channel under its own name. POST it JSON and "
                                       "the message appears."),
                        12, &HalvoColors::textSecondary);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(8);
    column->addWidget(usageSnippet());
    column->addSpacing(16);
    auto* list = new detail::WebhookList(container, serverId);
    column->addWidget(list, 1);

    auto* create = new AppDialogAction(QStringLiteral("New webhook"));
    auto* close = new AppDialogAction(QStringLiteral("Close"));
    AppDialogOptions options;
    options.icon = QStringLiteral("smart_toy_outlined");
    options.actions = {create, close};
    auto* dialog = new AppDialog(QStringLiteral("Bots & webhooks"), body, options);
    QPointer<AppDialog> self(dialog);
    QPointer<detail::WebhookList> listRef(list);
    close->setOnPressed([self] { detail::closeDialogOf(self); });
    create->setOnPressed([listRef] {
        if (listRef) {
            // The task is not awaited: it starts at once and runs on after the handler returns.
            // This dialog stays open beneath the form, and the guard covers a list that is already
            // gone.
            listRef->_create();
        }
    });
    co_await showDialog(context, dialog);
}

} // namespace ostrim
