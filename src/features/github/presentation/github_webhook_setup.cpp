#include "features/github/presentation/github_webhook_setup.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "features/github/github_api.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

QString bindingId(const QJsonObject& binding) { return binding.value(QStringLiteral("id")).toString(); }

QWidget* margined(QWidget* content, int margin)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    return w;
}

} // namespace

bool GitHubWebhookSetup::lacksBranchChannels(const QJsonObject& binding)
{
    const QJsonArray events = binding.value(QStringLiteral("events")).toArray();
    return !events.contains(QStringLiteral("create")) || !events.contains(QStringLiteral("delete"));
}

GitHubWebhookSetup::Outcome GitHubWebhookSetup::resyncOutcome(const std::optional<QString>& status)
{
    if (status == QStringLiteral("already_current")) {
        return {QStringLiteral("Already up to date — branch rooms are set up correctly."), false};
    }
    return {QStringLiteral("Repository re-synced. Branch rooms will now stay in step."), false};
}

GitHubWebhookSetup::Outcome GitHubWebhookSetup::resyncFailure(std::exception_ptr failure)
{
    int status = 0;
    QString serverText;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        if (f.kind() == ApiFailureKind::httpStatus) {
            status = f.status();
            if (f.response() && f.response()->body.isObject()) {
                serverText = f.response()->body.toObject().value(QStringLiteral("error")).toString();
            }
        }
    } catch (...) {
    }
    if (status == 403 && serverText.contains(QLatin1String("Connect your GitHub"))) {
        return {QStringLiteral("Connect your GitHub account first."), true};
    }
    if (status == 403) {
        return {QStringLiteral("You need the Manage Webhooks permission to do this."), true};
    }
    if (status == 502) {
        return {QStringLiteral("GitHub rejected the update. Check you still have admin access to the repo."), true};
    }
    return {QStringLiteral("Could not re-sync. Please try again."), true};
}

GitHubWebhookSetup::GitHubWebhookSetup(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId))
{
    setObjectName(QStringLiteral("gitHubWebhookSetup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _load();
}

QCoro::Task<> GitHubWebhookSetup::_load()
{
    QPointer<GitHubWebhookSetup> self(this);
    // Re-syncs that end together each reload: only the newest load may publish.
    const quint64 load = ++_loads;
    _loading = true;
    _error.reset();
    redraw();
    try {
        QJsonArray webhooks = co_await GitHubApi::webhooks(_container, _serverId);
        if (!self || _loads != load) {
            co_return;
        }
        _webhooks = std::move(webhooks);
    } catch (...) {
        if (!self || _loads != load) {
            co_return;
        }
        _error = QStringLiteral("Could not load repository bindings.");
    }
    _loading = false;
    redraw();
}

QCoro::Task<> GitHubWebhookSetup::_resync(QJsonObject binding)
{
    QPointer<GitHubWebhookSetup> self(this);
    const QString id = bindingId(binding);
    _resyncing.insert(id);
    redraw();
    Outcome outcome;
    try {
        outcome = resyncOutcome(co_await GitHubApi::resync(_container, id));
    } catch (...) {
        outcome = resyncFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    _resyncing.remove(id);
    showToast(this, outcome.text, {.kind = outcome.failed ? ToastKind::error : ToastKind::info});
    co_await _load();
}

QWidget* GitHubWebhookSetup::bindingTile(const QJsonObject& binding)
{
    auto* box = new CardBox(&HalvoColors::surface, &HalvoColors::border, 12);
    box->setObjectName(QStringLiteral("bindingTile"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    const QJsonValue repo = binding.value(QStringLiteral("repo"));
    auto* title = new CardText(repo.isString() ? repo.toString() : QStringLiteral("Unknown repository"),
                               AppTypography::font(TextStyle::titleSmall), &HalvoColors::textPrimary);
    title->setObjectName(QStringLiteral("bindingRepo"));
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QWidget* end;
    const QString id = bindingId(binding);
    if (_resyncing.contains(id)) {
        end = new Spinner(18, 2, &HalvoColors::accent);
        end->setObjectName(QStringLiteral("resyncSpinner"));
    } else {
        auto* button = new detail::KitButton(QStringLiteral("Re-sync"), detail::ButtonKind::text);
        button->setObjectName(QStringLiteral("resyncButton"));
        QPointer<GitHubWebhookSetup> self(this);
        connect(button, &QAbstractButton::clicked, this, [self, binding] {
            if (self) {
                self->_resync(binding);
            }
        });
        end = button;
    }
    column->addWidget(hbox({new detail::GlyphView(QStringLiteral("folder"), 20, &HalvoColors::accent, QSize(22, 22)), title, end},
                           10, false));
    if (lacksBranchChannels(binding)) {
        QFont f = AppTypography::font(TextStyle::bodySmall);
        auto* text = new CardParagraph(
            QStringLiteral("Branch channels are not set up for this repository. Re-sync to enable them."), f,
            &HalvoColors::textSecondary);
        text->setObjectName(QStringLiteral("branchWarning"));
        QWidget* row = hbox({new detail::GlyphView(QStringLiteral("warning"), 16, &HalvoColors::statusIdle, QSize(18, 18)), text},
                            8, false);
        static_cast<QHBoxLayout*>(row->layout())->setStretch(1, 1);
        column->addWidget(row);
    }
    return box;
}

void GitHubWebhookSetup::redraw()
{
    QWidget* next;
    if (_loading) {
        auto* spinner = new Spinner(24, 2.5, &HalvoColors::accent);
        next = margined(spinner, 24);
        static_cast<QVBoxLayout*>(next->layout())->setAlignment(spinner, Qt::AlignHCenter);
    } else if (_error) {
        auto* retry = new detail::KitButton(QStringLiteral("Retry"), detail::ButtonKind::outlined);
        retry->setObjectName(QStringLiteral("retryButton"));
        QPointer<GitHubWebhookSetup> self(this);
        connect(retry, &QAbstractButton::clicked, this, [self] {
            if (self) {
                self->_load();
            }
        });
        auto* text = new detail::TextLabel(*_error, TextStyle::bodyMedium);
        text->setObjectName(QStringLiteral("loadError"));
        next = margined(vbox({text, hbox({retry}, 0)}, 10), 24);
    } else if (_webhooks.isEmpty()) {
        QFont f = AppTypography::font(TextStyle::bodyMedium);
        auto* text = new CardParagraph(QStringLiteral("No repository is linked to this server yet. Create a server from a "
                                                      "repository to get commit, pull request and branch channels."),
                                       f, &HalvoColors::textSecondary);
        text->setObjectName(QStringLiteral("emptyText"));
        next = margined(text, 24);
    } else {
        QList<QWidget*> tiles;
        for (const QJsonValue& item : _webhooks) {
            if (item.isObject()) {
                tiles << bindingTile(item.toObject());
            }
        }
        next = vbox(tiles, 12);
        next->layout()->setContentsMargins(0, 0, 0, 12);
    }
    if (_body) {
        _body->hide();
        layout()->removeWidget(_body);
        _body->deleteLater();
    }
    _body = next;
    layout()->addWidget(next);
}

} // namespace ostrim
