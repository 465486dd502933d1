/*
 * Shows a server's pull requests in three nested layers, each watching one provider and swapping a
 * child widget when its state changes: the screen follows the repository binding, BoundView the
 * list of pull requests and PrDetail the changed files. A click in the list goes to
 * PrReviewScreen::select(), which stores the number and has BoundView run showPulls() again. Each
 * layer remembers what it shows and keeps its widget when the same data arrives again, so a reload
 * need not cost the user a half-written comment.
 */
#include "features/github/presentation/pr_review_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "features/github/github_providers.h"
#include "features/github/presentation/card_parts.h"
#include "features/github/presentation/diff_viewer.h"
#include "features/github/presentation/pr_empty_state.h"
#include "features/github/presentation/pr_list.h"
#include "features/github/presentation/pr_review_actions.h"
#include "shared/widgets/focus_succession.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

// A bar with a border line along its bottom.
class HeaderBar : public QWidget {
public:
    HeaderBar() { detail::repaintOnThemeChange(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), HalvoColorsContext::colors(this).border);
    }
};

// Swaps the one child of a host widget; the old one may be mid-click, so it goes later. Tab
// reaches the new one where the host stands on screen (the changed files above the review
// panel built before them).
void replaceChild(QWidget* host, QPointer<QWidget>& current, QWidget* next)
{
    // Hiding takes the old widget off the screen at once, while deleteLater() leaves it alive
    // until control is back in the event loop. The layout has to let go of it first, or both
    // widgets would share the space until then.
    if (current) {
        current->hide();
        host->layout()->removeWidget(current);
        current->deleteLater();
    }
    current = next;
    host->layout()->addWidget(next);
    // Looks upwards for the screen this host sits in. A view still under construction has no
    // parent yet, so the loop finds nothing; the order is then set when the finished view is
    // itself put into the screen.
    for (QWidget* w = host; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<PrReviewScreen*>(w)) {
            detail::keepTabOrderAsBuilt(screen);
            break;
        }
    }
}

// An empty widget whose layout gives its child the whole area. replaceChild() relies on that
// layout being there.
QWidget* fillingHost()
{
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return host;
}

// The chosen pull request: its header, its changed files and the review panel. A new one is
// built for every pull request chosen.
class PrDetail : public QWidget {
public:
    PrDetail(state::Container& container, const RepoBinding& binding, const PullRequest& pull)
        : _container(container), _key{binding.owner, binding.repo, pull.number}
    {
        setObjectName(QStringLiteral("prDetail"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto* header = new HeaderBar;
        auto* headerLayout = new QVBoxLayout(header);
        headerLayout->setContentsMargins(16, 12, 16, 12);
        headerLayout->setSpacing(4);
        auto* title = new detail::LineText(pull.title, AppTypography::font(TextStyle::titleMedium), &HalvoColors::textPrimary);
        title->setObjectName(QStringLiteral("prTitle"));
        headerLayout->addWidget(title);
        // The number goes in first and the three texts together in one call, so a "%3" inside a
        // branch name is not taken for a placeholder. Number 12 by ana from fix to main reads "#12
        // opened by ana · fix → main".
        auto* meta = new detail::LineText(QStringLiteral("#%1 opened by %2 · %3 → %4").arg(pull.number).arg(pull.login, pull.headRef, pull.baseRef),
                                  AppTypography::font(TextStyle::bodySmall), &HalvoColors::textMuted);
        meta->setObjectName(QStringLiteral("prMeta"));
        headerLayout->addWidget(meta);
        layout->addWidget(header);

        _files = fillingHost();
        // The stretch gives the files all the height that the header and the review panel leave
        // over.
        layout->addWidget(_files, 1);
        // An empty channel id in the binding means there is none, and becomes nullopt so that the
        // summary request leaves it out.
        const std::optional<QString> channel = binding.channelId.isEmpty() ? std::nullopt : std::optional(binding.channelId);
        layout->addWidget(new PrReviewActions(container, binding.owner, binding.repo, pull, channel));

        // The callback covers later changes; the direct call below draws the state as it is now.
        _watch = _container.watch(pullRequestFilesProvider(_key), [this] { showFiles(); });
        showFiles();
    }

private:
    // Picks the widget for the current state. The error is tested first, so it wins even over a
    // value held beside it.
    void showFiles()
    {
        const auto& st = _container.read(pullRequestFilesProvider(_key)).state();
        QWidget* next;
        if (st.hasError()) {
            next = new PrEmptyState(QStringLiteral("cloud_off"), QStringLiteral("Could not load the diff"),
                                    QStringLiteral("GitHub did not return the changed files."));
        } else if (st.hasValue()) {
            // The same files again keep the viewer that is already there. _shown is part of the
            // test because _shownFiles still holds the old list after an error or a spinner has
            // replaced the viewer.
            if (_shown && _shownFiles == st.value()) {
                return;
            }
            _shownFiles = st.value();
            next = new DiffViewer(st.value());
        } else {
            next = centredSpinner();
        }
        _shown = st.hasValue() && !st.hasError();
        replaceChild(_files, _current, next);
    }

    state::Container& _container;
    PullFilesRequest _key;
    state::Watch _watch;
    QWidget* _files;
    QPointer<QWidget> _current;
    // Whether _current is the viewer built from _shownFiles, as opposed to a spinner or an error.
    bool _shown = false;
    QList<PullRequestFile> _shownFiles;
};

// A bound server: the header bar and, by the state of the pull-request list, the list and
// the chosen pull request.
class BoundView : public QWidget {
public:
    BoundView(state::Container& container, RepoBinding binding, PrReviewScreen* screen)
        : _container(container), _binding(std::move(binding)), _screen(screen), _key{_binding.owner, _binding.repo}
    {
        setObjectName(QStringLiteral("boundView"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto* header = new HeaderBar;
        header->setObjectName(QStringLiteral("prHeader"));
        header->setFixedHeight(40);
        auto* bar = new QHBoxLayout(header);
        // The bottom margin of 1 keeps the children off the border line that HeaderBar paints.
        bar->setContentsMargins(16, 0, 8, 1);
        bar->setSpacing(8);
        bar->addWidget(new detail::GlyphView(QStringLiteral("merge"), 18, &HalvoColors::textSecondary, QSize(20, 20)));
        bar->addWidget(new detail::TextLabel(QStringLiteral("Pull requests"), TextStyle::titleSmall));
        auto* repo = new detail::LineText(_binding.fullName(), AppTypography::font(TextStyle::bodySmall), &HalvoColors::textMuted);
        repo->setObjectName(QStringLiteral("repoName"));
        repo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bar->addWidget(repo, 1);
        auto* refresh = new detail::IconButton(QStringLiteral("refresh"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                                               QStringLiteral("Refresh"));
        refresh->setObjectName(QStringLiteral("refreshButton"));
        // Who opens the screen starts at the list, also when the list is still on its way.
        refresh->setProperty("ostrimNoLandingFocus", true);
        QObject::connect(refresh, &QAbstractButton::clicked, this,
                         [this] { _container.read(pullRequestsProvider(_key)).reload(); });
        bar->addWidget(refresh);
        layout->addWidget(header);

        _bodyHost = fillingHost();
        layout->addWidget(_bodyHost, 1);
        _watch = _container.watch(pullRequestsProvider(_key), [this] { showPulls(); });
        showPulls();
    }

    // Called by the screen once its selected number has changed; showPulls() reads the number from
    // there.
    void selectionChanged() { showPulls(); }

private:
    // Runs for a change of the list as well as for a change of the selection. Error, loading and
    // empty list each replace the whole body and return; past those checks there is at least one
    // pull request.
    void showPulls()
    {
        const auto& st = _container.read(pullRequestsProvider(_key)).state();
        if (st.hasError()) {
            showState(new PrEmptyState(QStringLiteral("cloud_off"), QStringLiteral("Could not load pull requests"),
                                       QStringLiteral("GitHub did not answer. Try refreshing in a moment.")));
            return;
        }
        if (!st.hasValue()) {
            showState(centredSpinner());
            return;
        }
        const QList<PullRequest>& pulls = st.value();
        if (pulls.isEmpty()) {
            showState(new PrEmptyState(QStringLiteral("check_circle"), QStringLiteral("No open pull requests"),
                                       QStringLiteral("Nothing is waiting on review right now.")));
            return;
        }
        const std::optional<qint64> selected = _screen->selectedNumber();
        // Starts from the first pull request and moves to the selected one if the list has it.
        // With 12, 9 and 7 open and 9 selected, 9 is shown; once 9 is gone from the list, 12 is
        // shown. The screen's selected number is not changed by this, so 9 returns if it is listed
        // again.
        const PullRequest* chosen = &pulls.first();
        for (const PullRequest& pr : pulls) {
            if (selected && pr.number == *selected) {
                chosen = &pr;
                break;
            }
        }
        // Without a list, either nothing has been shown yet or a state widget took its place, so
        // the row of list and detail host is built anew. Otherwise the list is updated in place,
        // which also matters because this can run inside a click on that very list.
        if (!_list) {
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(0);
            QPointer<PrReviewScreen> screen = _screen;
            _list = new PrList(pulls, chosen->number, [screen](qint64 number) {
                if (screen) {
                    screen->select(number);
                }
            });
            _list->setObjectName(QStringLiteral("prList"));
            _list->setProperty("ostrimLandingFocus", true);
            _list->setFixedWidth(240);
            rowLayout->addWidget(_list);
            rowLayout->addWidget(new detail::Divider(Qt::Vertical));
            _detailHost = fillingHost();
            rowLayout->addWidget(_detailHost, 1);
            showState(row);
        } else {
            _list->setPulls(pulls, chosen->number);
        }
        // A fresh detail only for another pull request (or a changed one): the review panel
        // keeps its comment while the list reloads.
        if (!_detail || !_shownPull || !(*_shownPull == *chosen)) {
            // Copied, because chosen points into the provider's list, which a reload can replace.
            _shownPull = *chosen;
            replaceChild(_detailHost, _detail, new PrDetail(_container, _binding, *chosen));
        }
    }

    // Puts a widget into the body. One without a list in it ends the row shown so far, so the
    // pointers into that row are cleared here by hand: the row is only deleted later, and until
    // then the QPointers would still lead showPulls() to a list that is on its way out. A new row
    // passes the test and keeps the _list just set.
    void showState(QWidget* next)
    {
        if (!next->findChild<PrList*>()) {
            _list = nullptr;
            _detail = nullptr;
            _shownPull.reset();
        }
        replaceChild(_bodyHost, _body, next);
    }

    state::Container& _container;
    RepoBinding _binding;
    // A plain pointer is enough, as this view is placed inside the screen and is destroyed with
    // it.
    PrReviewScreen* _screen;
    PullsRequest _key;
    state::Watch _watch;
    QWidget* _bodyHost;
    QPointer<QWidget> _body;
    QPointer<PrList> _list;
    // Part of the current row and valid only while _list is set; each new row assigns it before it
    // is used.
    QWidget* _detailHost = nullptr;
    QPointer<QWidget> _detail;
    // The pull request _detail was built for, compared with the chosen one to decide whether to
    // build another.
    std::optional<PullRequest> _shownPull;
};

} // namespace

PrReviewScreen::PrReviewScreen(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId))
{
    detail::repaintOnThemeChange(this);
    setObjectName(QStringLiteral("prReviewScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bindingWatch = _container.watch(repoBindingProvider(_serverId), [this] { showBinding(); });
    _toShowWatch = _container.watch(pullRequestToShowProvider(_serverId), [this] { takeRequested(); });
    // Taken before the first showBinding(), so a requested number is already selected when a
    // BoundView is built and no detail is made for the first pull request just to be replaced.
    takeRequested();
    showBinding();
}

void PrReviewScreen::takeRequested()
{
    auto& requested = _container.read(pullRequestToShowProvider(_serverId));
    if (const std::optional<qint64> number = requested.value()) {
        // Emptied so that the request counts once. This changes the provider watched here, and a
        // further call then finds no number and does nothing.
        requested.set(std::nullopt);
        select(*number);
    }
}

PrReviewScreen::~PrReviewScreen() = default;

// Accepts any number, listed or not, since showPulls() falls back to the first pull request. While
// a spinner or an error is shown the number is only stored, and the next BoundView reads it.
void PrReviewScreen::select(qint64 number)
{
    _selected = number;
    // BoundView has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    if (auto* bound = _body ? dynamic_cast<BoundView*>(_body.data()) : nullptr) {
        bound->selectionChanged();
    }
}

// Chooses between four bodies: error, loading, loaded without a repository, and bound. The value
// is itself an optional, so having a value does not yet mean having a binding.
void PrReviewScreen::showBinding()
{
    const auto& st = _container.read(repoBindingProvider(_serverId)).state();
    QWidget* next;
    std::optional<RepoBinding> binding;
    if (st.hasError()) {
        next = new PrEmptyState(QStringLiteral("cloud_off"), QStringLiteral("Could not load this server’s repository"),
                                QStringLiteral("Check that your GitHub account is still connected."));
    } else if (!st.hasValue()) {
        next = centredSpinner();
    } else if (!st.value()) {
        next = new PrEmptyState(QStringLiteral("link_off"), QStringLiteral("No repository bound"),
                                QStringLiteral("Bind this server to a repository in server settings to review pull requests here."));
    } else {
        binding = st.value();
        // Reloading the same binding keeps the view (and the chosen pull request) as it is.
        if (_body && _shownBinding == binding && dynamic_cast<BoundView*>(_body.data())) {
            return;
        }
        next = new BoundView(_container, *binding, this);
    }
    // Stays empty for every body but the bound one, so the same binding arriving after an error or
    // a spinner builds a new view.
    _shownBinding = binding;
    replaceChild(this, _body, next);
}

void PrReviewScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).background);
}

} // namespace ostrim
