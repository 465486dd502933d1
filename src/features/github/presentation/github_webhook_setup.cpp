/*
 * Lists a server's repository bindings and lets each be re-synced, with loading, failed and empty
 * states in the same panel. The constructor builds the widgets and starts _load, which fetches the
 * bindings and publishes them through redraw; redraw chooses what is visible and has syncTiles
 * match the cards to the data. A card's button leads to _resync, which marks the binding's id as
 * busy, waits for the answer, shows a toast and loads again. Both coroutines can outlive the
 * panel, so they check a QPointer to it after waiting and before touching members.
 */
#include "features/github/presentation/github_webhook_setup.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "features/github/github_link_notifier.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// The key that ties a binding to its card and to its entry in _resyncing. A missing or non-string
// id reads as an empty string.
QString bindingId(const QJsonObject& binding) { return binding.value(QStringLiteral("id")).toString(); }

// The content becomes a child of the returned widget, which itself has no parent until the caller
// puts it into a layout.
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
    // A missing or non-array "events" reads as an empty array and so counts as lacking. With
    // ["push", "create"] the result is true as well, because "delete" is absent.
    const QJsonArray events = binding.value(QStringLiteral("events")).toArray();
    return !events.contains(QStringLiteral("create")) || !events.contains(QStringLiteral("delete"));
}

GitHubWebhookSetup::Outcome GitHubWebhookSetup::resyncOutcome(const std::optional<QString>& status)
{
    // An empty optional compares unequal, so no status at all gets the re-synced text, like any
    // status other than this one. Failures come as exceptions and go through resyncFailure
    // instead.
    if (status == QStringLiteral("already_current")) {
        return {QStringLiteral("Already up to date — branch rooms are set up correctly."), false};
    }
    return {QStringLiteral("Repository re-synced. Branch rooms will now stay in step."), false};
}

GitHubWebhookSetup::Outcome GitHubWebhookSetup::resyncFailure(std::exception_ptr failure)
{
    const int status = failedStatus(failure);
    const QString serverText = apiServerMessage(failure).value_or(QString());
    // This must be tested before the plain 403 below: both share the status, and only the server's
    // text tells a missing account link from a missing permission.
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

// One binding's card: its repository, "Re-sync" (a spinner while it runs) and, when its
// branch channels are missing, the warning. Changed in place when the list is read again.
class BindingTile : public detail::RoundedBox {
public:
    explicit BindingTile(std::function<void(const QJsonObject&)> onResync)
        : detail::RoundedBox(&HalvoColors::surface, &HalvoColors::border, 12)
    {
        setObjectName(QStringLiteral("bindingTile"));
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(16, 16, 16, 16);
        _column->setSpacing(10);
        _title = new detail::LineText(QString(), AppTypography::font(TextStyle::titleSmall), &HalvoColors::textPrimary);
        _title->setObjectName(QStringLiteral("bindingRepo"));
        _title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _button = new detail::KitButton(QStringLiteral("Re-sync"), detail::ButtonKind::text);
        _button->setObjectName(QStringLiteral("resyncButton"));
        // The handler reads _binding when clicked, not when connected, so a card presented again
        // after a reload passes on the newest data.
        QObject::connect(_button, &QAbstractButton::clicked, this, [this, onResync = std::move(onResync)] { onResync(_binding); });
        _top = hbox({new detail::GlyphView(QStringLiteral("folder"), 20, &HalvoColors::accent, QSize(22, 22)), _title, _button}, 10, false);
        _column->addWidget(_top);
    }

    QString id() const { return bindingId(_binding); }

    void present(const QJsonObject& binding, bool resyncing)
    {
        _binding = binding;
        const QJsonValue repo = binding.value(QStringLiteral("repo"));
        const QString name = repo.isString() ? repo.toString() : QStringLiteral("Unknown repository");
        _title->setText(name);
        // Every card has one: the name says which repository.
        _button->setAccessibleName(QStringLiteral("Re-sync ") + name);
        // Hiding the button takes the keyboard focus from it, which is why redraw parks the focus
        // before the cards are presented.
        _button->setVisible(!resyncing);
        if (resyncing && !_spinner) {
            _spinner = new ProgressSpinner(18, 2, &HalvoColors::accent);
            _spinner->setObjectName(QStringLiteral("resyncSpinner"));
            _top->layout()->addWidget(_spinner);
        } else if (!resyncing && _spinner) {
            // Deleting the widget also takes it out of the layout and clears the QPointer, so a
            // later re-sync finds null and builds a new spinner. The warning below works the same
            // way.
            delete _spinner.data();
        }
        const bool lacks = GitHubWebhookSetup::lacksBranchChannels(binding);
        if (lacks && !_warning) {
            auto* text = new CardParagraph(
                QStringLiteral("Branch channels are not set up for this repository. Re-sync to enable them."),
                AppTypography::font(TextStyle::bodySmall), &HalvoColors::textSecondary);
            _warning = hbox({new detail::GlyphView(QStringLiteral("warning"), 16, &HalvoColors::statusIdle, QSize(18, 18)), text}, 8,
                            false);
            _warning->setObjectName(QStringLiteral("branchWarning"));
            static_cast<QHBoxLayout*>(_warning->layout())->setStretch(1, 1);
            _column->addWidget(_warning);
        } else if (!lacks && _warning) {
            delete _warning.data();
        }
    }

private:
    QJsonObject _binding;
    QVBoxLayout* _column;
    QWidget* _top;
    detail::LineText* _title;
    detail::KitButton* _button;
    QPointer<QWidget> _spinner;
    QPointer<QWidget> _warning;
};

GitHubWebhookSetup::GitHubWebhookSetup(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)),
      _parking(std::make_unique<detail::FocusParking>(this))
{
    setObjectName(QStringLiteral("gitHubWebhookSetup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* retry = new detail::KitButton(QStringLiteral("Retry"), detail::ButtonKind::outlined);
    retry->setObjectName(QStringLiteral("retryButton"));
    QPointer<GitHubWebhookSetup> self(this);
    connect(retry, &QAbstractButton::clicked, this, [self] {
        if (self) {
            self->_load();
        }
    });
    _errorText = new detail::TextLabel(QString(), TextStyle::bodyMedium);
    _errorText->setObjectName(QStringLiteral("loadError"));
    _errorBox = margined(vbox({_errorText, hbox({retry}, 0)}, 10), 24);
    layout->addWidget(_errorBox);

    auto* empty = new CardParagraph(QStringLiteral("No repository is linked to this server yet. Create a server from a "
                                                   "repository to get commit, pull request and branch channels."),
                                    AppTypography::font(TextStyle::bodyMedium), &HalvoColors::textSecondary);
    empty->setObjectName(QStringLiteral("emptyText"));
    _emptyBox = margined(empty, 24);
    layout->addWidget(_emptyBox);

    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 12);
    _listLayout->setSpacing(12);
    layout->addWidget(_list);
    // Must stay last: a QCoro task runs at once up to its first wait, so _load calls redraw, which
    // uses the boxes and the list built above, before this constructor returns.
    _load();
}

// Defined here and not in the header because the unique_ptr needs the complete FocusParking type
// to delete it.
GitHubWebhookSetup::~GitHubWebhookSetup() = default;

QCoro::Task<> GitHubWebhookSetup::_load()
{
    QPointer<GitHubWebhookSetup> self(this);
    // Re-syncs that end together each reload: only the newest load may publish.
    const quint64 load = ++_loads;
    _loading = true;
    _error.reset();
    redraw();
    try {
        QJsonArray webhooks = co_await _container.read(gitHubLinkProvider.ref()).bindings(_serverId);
        // self is tested first, since reading _loads needs a living panel. If loads 4 and 5
        // overlap, load 4 finds _loads at 5 and leaves without a redraw; _loading stays true until
        // load 5 clears it.
        if (!self || _loads != load) {
            co_return;
        }
        _webhooks = std::move(webhooks);
    } catch (...) {
        if (!self || _loads != load) {
            co_return;
        }
        // The bindings of the last good load stay in _webhooks, but while _error is set redraw
        // hides the list and shownCount gives 0.
        _error = QStringLiteral("Could not load repository bindings.");
    }
    _loading = false;
    redraw();
}

// The binding is taken by value because the coroutine goes on after the caller's reference may
// have ended.
QCoro::Task<> GitHubWebhookSetup::_resync(QJsonObject binding)
{
    QPointer<GitHubWebhookSetup> self(this);
    const QString id = bindingId(binding);
    // The busy mark is kept by id in the panel, not in the card, so a reload caused by another
    // binding still shows this one with its spinner.
    _resyncing.insert(id);
    redraw();
    Outcome outcome;
    try {
        outcome = resyncOutcome(co_await _container.read(gitHubLinkProvider.ref()).resync(id));
    } catch (...) {
        outcome = resyncFailure(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // The mark goes before the reload, or the cards presented at its end would still show the
    // spinner. Success and failure both come through here, so a failed re-sync reloads the list
    // too.
    _resyncing.remove(id);
    showToast(this, outcome.text, {.kind = outcome.failed ? ToastKind::error : ToastKind::info});
    co_await _load();
}

void GitHubWebhookSetup::syncTiles()
{
    // A binding keeps its card (and the focus on its button) across reloads.
    QList<BindingTile*> kept;
    for (const QJsonValue& item : _webhooks) {
        if (!item.isObject()) {
            continue;
        }
        const QJsonObject binding = item.toObject();
        BindingTile* tile = nullptr;
        for (BindingTile* t : _tiles) {
            // Cards already taken are passed over, so two bindings with the same id get one card
            // each instead of sharing the first.
            if (!kept.contains(t) && t->id() == bindingId(binding)) {
                tile = t;
                break;
            }
        }
        if (!tile) {
            QPointer<GitHubWebhookSetup> self(this);
            tile = new BindingTile([self](const QJsonObject& b) {
                if (self) {
                    self->_resync(b);
                }
            });
        }
        tile->present(binding, _resyncing.contains(bindingId(binding)));
        kept << tile;
    }
    for (BindingTile* t : _tiles) {
        if (!kept.contains(t)) {
            // Hidden at once so that it takes no room in the list; the deletion itself waits for
            // the event loop.
            t->hide();
            t->deleteLater();
        }
    }
    _tiles = kept;
    for (int i = 0; i < _tiles.size(); ++i) {
        // Cards already in place are not touched. Going from A, B to B, C, the hidden A still
        // holds index 0, so B moves from 1 to 0, then C, whose index is -1, is inserted at 1; A
        // ends up last until it is deleted.
        if (_listLayout->indexOf(_tiles.at(i)) != i) {
            _listLayout->removeWidget(_tiles.at(i));
            _listLayout->insertWidget(i, _tiles.at(i));
        }
    }
}

void GitHubWebhookSetup::redraw()
{
    // The focus waits on the panel while what holds it is hidden or busy.
    if (_loading || !_resyncing.isEmpty()) {
        _parking->park();
    }
    if (_loading && !_spinner) {
        auto* spinner = new ProgressSpinner(24, 2.5, &HalvoColors::accent);
        _spinner = margined(spinner, 24);
        static_cast<QVBoxLayout*>(_spinner->layout())->setAlignment(spinner, Qt::AlignHCenter);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, _spinner);
    } else if (!_loading && _spinner) {
        delete _spinner.data();
    }
    _errorText->setText(_error.value_or(QString()));
    const bool failed = _error.has_value();
    _errorBox->setVisible(!_loading && failed);
    _emptyBox->setVisible(!_loading && !failed && _webhooks.isEmpty());
    // Cards are left alone while loading or after a failure: they are only hidden with the list,
    // so the next good load can reuse them.
    if (!_loading && !failed) {
        syncTiles();
    }
    _list->setVisible(!_loading && !failed && !_webhooks.isEmpty());
    // The focus is given back only after the visibility of every part is settled, since a hidden
    // widget cannot take it.
    _parking->restore();
    // Sent on every redraw, even when the count is the same; each load first reports 0 and then
    // its result.
    Q_EMIT shownCountChanged(shownCount());
}

int GitHubWebhookSetup::shownCount() const
{
    return _loading || _error ? 0 : int(_webhooks.size());
}

} // namespace ostrim
