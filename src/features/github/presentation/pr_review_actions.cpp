#include "features/github/presentation/pr_review_actions.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/network/api_failure.h"
#include "core/network/friendly_error.h"
#include "features/github/pull_actions.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_style.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

bool isStatus(const std::exception_ptr& failure, int status)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& f) {
        return f.kind() == ApiFailureKind::httpStatus && f.status() == status;
    } catch (...) {
        return false;
    }
}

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
    if (isStatus(failure, 422)) {
        return QStringLiteral(
            "GitHub refused that review — you can't approve your own pull request, and requesting changes needs a comment.");
    }
    return friendlyApiError(failure, QStringLiteral("Could not submit that review."));
}

PrReviewActions::PrReviewActions(state::Container& container, QString owner, QString repo, PullRequest pull,
                                 std::optional<QString> channelId, QWidget* parent)
    : QWidget(parent), _container(container), _owner(std::move(owner)), _repo(std::move(repo)), _pull(std::move(pull)),
      _channelId(std::move(channelId))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new Panel;
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    _comment = new QPlainTextEdit;
    _comment->setObjectName(QStringLiteral("reviewComment"));
    _comment->setPlaceholderText(QStringLiteral("Leave a review comment (required to request changes)"));
    _comment->setAccessibleName(_comment->placeholderText());
    _comment->setTabChangesFocus(true);
    fitLines(_comment, 2, 5);
    layout->addWidget(_comment);
    redraw();
}

void PrReviewActions::redraw()
{
    auto* layout = static_cast<QVBoxLayout*>(findChild<Panel*>()->layout());
    // The summary box and the button row are rebuilt; the field keeps its text.
    for (QWidget** part : {&_summaryBox, &_buttons}) {
        if (*part) {
            (*part)->hide();
            layout->removeWidget(*part);
            (*part)->deleteLater();
            *part = nullptr;
        }
    }
    if (_summary) {
        auto* box = new CardBox(&HalvoColors::surfaceRaised, &HalvoColors::border, 8);
        box->setObjectName(QStringLiteral("summaryBox"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        QFont label = AppTypography::font(TextStyle::bodySmall);
        label.setWeight(QFont::DemiBold);
        column->addWidget(hbox({new detail::GlyphView(QStringLiteral("auto_awesome"), 14, &HalvoColors::accent, QSize(16, 16)),
                                new CardText(QStringLiteral("AI summary"), label, &HalvoColors::textSecondary)},
                               6));
        auto* text = new CardParagraph(*_summary, AppTypography::font(TextStyle::bodyMedium), &HalvoColors::textPrimary);
        text->setObjectName(QStringLiteral("summaryText"));
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto* scroll = new CappedScroller(text, 180);
        column->addWidget(scroll);
        _summaryBox = box;
        layout->insertWidget(0, box);
    }

    const bool busy = isBusy();
    _comment->setEnabled(!busy);
    QPointer<PrReviewActions> self(this);
    auto* approve = reviewButton(QStringLiteral("Approve"), QStringLiteral("check"), detail::ButtonKind::filled);
    auto* changes = reviewButton(QStringLiteral("Request changes"), QStringLiteral("error_outline"), detail::ButtonKind::outlined);
    auto* comment = reviewButton(QStringLiteral("Comment"), QStringLiteral("chat_bubble_outline"), detail::ButtonKind::outlined);
    QList<QWidget*> row{approve, changes, comment};
    const QList<std::pair<detail::KitButton*, std::pair<QString, QString>>> reviews{
        {approve, {QStringLiteral("APPROVE"), QStringLiteral("Approval")}},
        {changes, {QStringLiteral("REQUEST_CHANGES"), QStringLiteral("Change request")}},
        {comment, {QStringLiteral("COMMENT"), QStringLiteral("Comment")}}};
    for (const auto& entry : reviews) {
        const auto review = entry.second;
        entry.first->setEnabled(!busy);
        connect(entry.first, &QAbstractButton::clicked, this, [self, review] {
            if (self && !self->isBusy()) {
                self->_submit(review.first, review.second);
            }
        });
    }
    if (_summarizing) {
        auto* working = hbox({new Spinner(14, 2, &HalvoColors::accent),
                              new CardText(QStringLiteral("Summarizing…"), AppTypography::font(TextStyle::labelLarge),
                                           &HalvoColors::textMuted)},
                             6, false);
        working->setObjectName(QStringLiteral("summarizing"));
        row << working;
    } else {
        auto* summarize = reviewButton(QStringLiteral("AI summary"), QStringLiteral("auto_awesome"), detail::ButtonKind::text);
        summarize->setObjectName(QStringLiteral("summarizeButton"));
        summarize->setEnabled(!busy);
        connect(summarize, &QAbstractButton::clicked, this, [self] {
            if (self && !self->isBusy()) {
                self->_summarize();
            }
        });
        row << summarize;
    }
    _buttons = new QWidget;
    auto* flow = new FlowLayout(_buttons, 8);
    for (QWidget* w : row) {
        flow->addWidget(w);
    }
    layout->addWidget(_buttons);
}

QCoro::Task<> PrReviewActions::_submit(QString event, QString label)
{
    const QString body = _comment->toPlainText().trimmed();
    if (event == QLatin1String("REQUEST_CHANGES") && body.isEmpty()) {
        showToast(this, QStringLiteral("GitHub needs a comment when you request changes."), {.kind = ToastKind::error});
        co_return;
    }
    QPointer<PrReviewActions> self(this);
    _submitting = true;
    redraw();
    const auto actions = _container.read(pullActionsProvider.ref()).value();
    std::exception_ptr failure;
    try {
        co_await actions->submitReview({_owner, _repo, _pull.number, event, body});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showToast(this, reviewError(failure), {.kind = ToastKind::error});
    } else {
        _comment->clear();
        showToast(this, label + QStringLiteral(" submitted"), {.kind = ToastKind::success});
    }
    _submitting = false;
    redraw();
}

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
