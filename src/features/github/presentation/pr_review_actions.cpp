/*
 * Builds the review panel once and from then on only changes it in place. A click starts one
 * coroutine, which sets its busy flag, calls redraw() to lock the controls, waits for the request,
 * stores or reports the outcome, clears the flag and calls redraw() again. A failed request is
 * caught and shown as a toast, so the panel becomes usable again either way. Both flags feed
 * isBusy(), which the click handlers check so that a review and a summary do not run at once.
 */
#include "features/github/presentation/pr_review_actions.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "features/github/pull_actions.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

// A panel with the surface fill and a border line along its top.
class Panel : public QWidget {
public:
    Panel() { detail::repaintOnThemeChange(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.fillRect(rect(), c.surface);
        p.fillRect(QRect(0, 0, width(), 1), c.border);
    }
};

detail::KitButton* reviewButton(const QString& label, const QString& glyph, detail::ButtonKind kind)
{
    auto* b = new detail::KitButton(label, kind);
    b->setGlyph(glyph);
    return b;
}

} // namespace

QString PrReviewActions::reviewError(std::exception_ptr failure)
{
    // GitHub uses 422 for a review it understood but will not take, so this text can name the
    // likely causes. Anything else goes to the general wording.
    if (failedStatus(failure) == 422) {
        return QStringLiteral(
            "GitHub refused that review — you can't approve your own pull request, and requesting changes needs a comment.");
    }
    return friendlyApiError(failure, QStringLiteral("Could not submit that review."));
}

PrReviewActions::PrReviewActions(state::Container& container, QString owner, QString repo, PullRequest pull,
                                 std::optional<QString> channelId, QWidget* parent)
    : QWidget(parent), _container(container), _owner(std::move(owner)), _repo(std::move(repo)), _pull(std::move(pull)),
      _channelId(std::move(channelId)), _parking(std::make_unique<detail::FocusParking>(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel;
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    // The summary box, shown once there is a summary.
    auto* box = new detail::RoundedBox(&HalvoColors::surfaceRaised, &HalvoColors::border, 8);
    box->setObjectName(QStringLiteral("summaryBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    QFont label = AppTypography::font(TextStyle::bodySmall);
    label.setWeight(QFont::DemiBold);
    column->addWidget(hbox({new detail::GlyphView(QStringLiteral("auto_awesome"), 14, &HalvoColors::accent, QSize(16, 16)),
                            new detail::LineText(QStringLiteral("AI summary"), label, &HalvoColors::textSecondary)},
                           6));
    _summaryText = new CardParagraph(QString(), AppTypography::font(TextStyle::bodyMedium), &HalvoColors::textPrimary);
    _summaryText->setObjectName(QStringLiteral("summaryText"));
    _summaryText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(new CappedScroller(_summaryText, 180));
    box->hide();
    _summaryBox = box;
    layout->addWidget(box);

    _comment = new QPlainTextEdit;
    _comment->setObjectName(QStringLiteral("reviewComment"));
    _comment->setPlaceholderText(QStringLiteral("Leave a review comment (required to request changes)"));
    _comment->setAccessibleName(_comment->placeholderText());
    // Tab leaves the field instead of typing a tab character, so the keyboard can reach the
    // buttons below.
    _comment->setTabChangesFocus(true);
    fitLines(_comment, 2, 5);
    layout->addWidget(_comment);

    QPointer<PrReviewActions> self(this);
    // Each entry holds the caption, the glyph, the button kind, the event sent with the review and
    // the word that opens the success toast. "Approve", for instance, sends APPROVE and then
    // reports "Approval submitted".
    const QList<std::tuple<QString, QString, detail::ButtonKind, QString, QString>> reviews{
        {QStringLiteral("Approve"), QStringLiteral("check"), detail::ButtonKind::filled, QStringLiteral("APPROVE"),
         QStringLiteral("Approval")},
        {QStringLiteral("Request changes"), QStringLiteral("error_outline"), detail::ButtonKind::outlined,
         QStringLiteral("REQUEST_CHANGES"), QStringLiteral("Change request")},
        {QStringLiteral("Comment"), QStringLiteral("chat_bubble_outline"), detail::ButtonKind::outlined, QStringLiteral("COMMENT"),
         QStringLiteral("Comment")}};
    QList<QWidget*> row;
    for (const auto& [text, glyph, kind, event, what] : reviews) {
        auto* button = reviewButton(text, glyph, kind);
        // The init captures copy the two texts into the lambda, which outlives this list and the
        // loop.
        connect(button, &QAbstractButton::clicked, this, [self, event = event, what = what] {
            if (self && !self->isBusy()) {
                self->_submit(event, what);
            }
        });
        _reviewButtons << button;
        row << button;
    }
    _summarizeButton = reviewButton(QStringLiteral("AI summary"), QStringLiteral("auto_awesome"), detail::ButtonKind::text);
    _summarizeButton->setObjectName(QStringLiteral("summarizeButton"));
    connect(_summarizeButton, &QAbstractButton::clicked, this, [self] {
        if (self && !self->isBusy()) {
            self->_summarize();
        }
    });
    _summarizingNote = hbox({new ProgressSpinner(14, 2, &HalvoColors::accent),
                         new detail::LineText(QStringLiteral("Summarizing…"), AppTypography::font(TextStyle::labelLarge), &HalvoColors::textMuted)},
                        6, false);
    _summarizingNote->setObjectName(QStringLiteral("summarizing"));
    row << _summarizeButton << _summarizingNote;
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, 8);
    for (QWidget* w : row) {
        flow->addWidget(w);
    }
    layout->addWidget(buttons);
    // Puts the new panel into its idle state: the controls enabled, the summarizing note and the
    // summary box hidden.
    redraw();
}

// Defined here because the header only forward-declares FocusParking, and the unique_ptr needs the
// complete type to delete it.
PrReviewActions::~PrReviewActions() = default;

// Brings every control in line with the two flags and the summary, so callers change those first
// and then call this. Parking comes before the controls are disabled, since Qt takes the focus
// away from a widget that becomes disabled; restore() comes last, when they have their new state.
void PrReviewActions::redraw()
{
    const bool busy = isBusy();
    if (busy) {
        _parking->park();
    }
    if (_summary) {
        _summaryText->setText(*_summary);
    }
    _summaryBox->setVisible(_summary.has_value());
    _comment->setEnabled(!busy);
    for (detail::KitButton* b : _reviewButtons) {
        b->setEnabled(!busy);
    }
    _summarizeButton->setEnabled(!busy);
    _summarizeButton->setVisible(!_summarizing);
    _summarizingNote->setVisible(_summarizing);
    _parking->restore();
}

// The click handlers drop the returned task: a QCoro task starts at once and runs on without its
// handle. The texts are taken by value so that they live in the coroutine across the wait.
QCoro::Task<> PrReviewActions::_submit(QString event, QString label)
{
    // Trimmed first, so a comment of spaces alone counts as empty and a change request with it
    // stops here, before any flag is set.
    const QString body = _comment->toPlainText().trimmed();
    if (event == QLatin1String("REQUEST_CHANGES") && body.isEmpty()) {
        showToast(this, QStringLiteral("GitHub needs a comment when you request changes."), {.kind = ToastKind::error});
        co_return;
    }
    // Choosing another pull request deletes this panel, possibly during the wait. After the
    // co_await no member may be touched until this pointer has been checked.
    QPointer<PrReviewActions> self(this);
    _submitting = true;
    redraw();
    // The local shared pointer keeps the actions object alive until the request has ended.
    const auto actions = _container.read(pullActionsProvider.ref()).value();
    std::exception_ptr failure;
    try {
        co_await actions->submitReview({_owner, _repo, _pull.number, event, body});
    } catch (...) {
        // Kept for later rather than handled here, so that the check for a deleted panel comes
        // first for success and failure alike.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showToast(this, reviewError(failure), {.kind = ToastKind::error});
    } else {
        // Cleared only on success; after a failure the text stays in the field for another try.
        _comment->clear();
        showToast(this, label + QStringLiteral(" submitted"), {.kind = ToastKind::success});
    }
    _submitting = false;
    redraw();
}

// Runs the same course as _submit(), with its own flag. Only a success assigns _summary, so a
// failed second request leaves the earlier summary on the panel.
QCoro::Task<> PrReviewActions::_summarize()
{
    QPointer<PrReviewActions> self(this);
    _summarizing = true;
    redraw();
    const auto actions = _container.read(pullActionsProvider.ref()).value();
    std::exception_ptr failure;
    QString text;
    try {
        text = co_await actions->summarize({_owner, _repo, _pull.number, _pull.title, _pull.body, _channelId});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showToast(this, friendlyApiError(failure, QStringLiteral("Could not summarize this pull request.")),
                  {.kind = ToastKind::error});
    } else {
        _summary = text;
    }
    _summarizing = false;
    redraw();
}

} // namespace ostrim
