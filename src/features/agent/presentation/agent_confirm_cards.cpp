// The checks card (commit, files, CI checks, the decision to open the pull request) and the
// pull-request card.
#include <QHBoxLayout>
#include <QPainter>

#include "features/agent/agent_card_look.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/agent/presentation/agent_card_views.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/pressable.h"

namespace ostrim::detail {

namespace {

// One check: its outcome icon, its name and duration. One with a page is a link to it,
// opened by a click, Space or Return; one without is a plain line.
template <class Base>
class CheckRow : public Base {
public:
    // The arguments after the check go to the base class: CheckLink passes its role and parent,
    // the plain row passes none.
    template <class... BaseArgs>
    explicit CheckRow(const AgentCheck& check, BaseArgs... args) : Base(args...)
    {
        // The `this->` is required: Base is a template parameter, so the compiler does not look
        // into it for names used alone.
        this->setObjectName(QStringLiteral("checkRow"));
        const AgentCardLook::CheckLook look = AgentCardLook::checkLook(check);
        auto* icon = new GlyphView(look.icon, 14, look.color, QSize(16, 16));
        icon->setObjectName(QStringLiteral("checkIcon"));
        // The suffix brings its own separator: a check "build" of 61000 ms reads "build · 1m 1s",
        // and one without a duration reads just "build".
        _text = new detail::LineText(check.name + checkDurationSuffix(check.durationMs), AppTypography::font(TextStyle::bodySmall),
                             &HalvoColors::textSecondary);
        // Set on the row itself because the row, not the text inside it, is what takes the focus
        // when it is a link.
        this->setAccessibleName(_text->text());
        auto* layout = new QHBoxLayout(this);
        // Room for the focus ring of a row that is a link; plain rows keep the same lines.
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(6);
        layout->addWidget(icon);
        layout->addWidget(_text, 1);
    }
    QString text() const { return _text->text(); }

private:
    // Owned by the row, which becomes its parent through the layout; this pointer must not be
    // deleted by hand.
    detail::LineText* _text;
};

class CheckLink : public CheckRow<Pressable> {
public:
    // Expects a function that can be called, since calling an empty one throws; checkRow makes
    // sure of that.
    CheckLink(const AgentCheck& check, std::function<void()> onTap) : CheckRow(check, QAccessible::Link, nullptr)
    {
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints only the focus mark. The icon and the text are child widgets and paint themselves
        // on top.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusMark(p, QRectF(rect()), 4);
    }
};

QWidget* checkRow(const AgentCheck& check, std::function<void()> onTap)
{
    // An empty function is how the caller says that the check has no page.
    if (onTap) {
        return new CheckLink(check, std::move(onTap));
    }
    return new CheckRow<QWidget>(check);
}

} // namespace

QWidget* buildConfirmCard(const AgentConfirmData& data, const AgentCardEnv& env)
{
    // One colour, taken from the state of the checks, serves the commit icon, the headline and the
    // stripe, so they change together.
    const ColorSlot color = AgentCardLook::checksColor(data.checksState);
    auto* branch = new detail::LineText(QStringLiteral("Committed to ") + data.branch, cardSmallMono(12, QFont::DemiBold),
                                &HalvoColors::textPrimary);
    branch->setObjectName(QStringLiteral("branchLine"));
    QList<QWidget*> rows{hbox({new GlyphView(QStringLiteral("commit"), 16, color, QSize(18, 18)), branch}, 8)};

    const qsizetype fileCount = data.files.size();
    // Shows at most the limit, and the line after the loop counts the rest: three files over the
    // limit give "…and 3 more". With exactly the limit there is no such line.
    for (qsizetype i = 0; i < std::min<qsizetype>(fileCount, AgentCardLook::confirmFileLimit); ++i) {
        auto* line = new detail::LineText(AgentCardLook::fileMark(data.files[i].action) + u' ' + data.files[i].path, cardSmallMono(),
                                  &HalvoColors::textSecondary);
        line->setObjectName(QStringLiteral("fileLine"));
        rows << line;
    }
    if (fileCount > AgentCardLook::confirmFileLimit) {
        auto* more = new detail::LineText(QStringLiteral("…and %1 more").arg(fileCount - AgentCardLook::confirmFileLimit),
                                  AppTypography::font(TextStyle::bodySmall), &HalvoColors::textMuted);
        more->setObjectName(QStringLiteral("moreFiles"));
        rows << more;
    }

    const QString icon = AgentCardLook::checksIcon(data.checksState);
    // An empty icon name means that the state has no icon of its own, and a spinner takes its
    // place. The cast is there because both branches of the conditional need a common type.
    QWidget* lead = icon.isEmpty() ? static_cast<QWidget*>(new ProgressSpinner(14, 2, &HalvoColors::accent))
                                   : new GlyphView(icon, 16, color, QSize(18, 18));
    lead->setObjectName(QStringLiteral("checksLead"));
    auto* headline = new detail::LineText(AgentCardLook::checksHeadline(data.checksState), cardBoldFont(), color);
    headline->setObjectName(QStringLiteral("checksHeadline"));
    rows << hbox({lead, headline}, 8);
    for (const AgentCheck& check : data.checks) {
        std::function<void()> open;
        if (check.url) {
            // Copies the environment and the address, since both belong to the caller and the link
            // is clicked long after this function returns. The copied environment still refers to
            // the same container, which must outlive the card.
            open = [env, url = *check.url] { env.openLink(url); };
        }
        rows << checkRow(check, open);
    }
    if (data.compareUrl) {
        auto* link = new LinkText(QStringLiteral("View the diff on GitHub"), [env, url = *data.compareUrl] { env.openLink(url); });
        link->setObjectName(QStringLiteral("compareLink"));
        rows << link;
    }
    // Other users, and the requester once the state has moved on, see the same card without the
    // row of decisions.
    if (data.isActionable() && env.isRequester(data.requesterId)) {
        // All three decisions share this key and differ in their action. It is fixed when the card
        // is built, so it describes the state the user was looking at.
        const QString key = data.nonceKey();
        const AgentCardLook::OpenButton open = AgentCardLook::openPrButton(data.checksState);
        // Opening is the only decision held back while the checks are pending; rework and cancel
        // stay available. Any other checks state allows it, even one that reports a failure.
        const AgentCall openCall{data.sessionId, QStringLiteral("open_pr"), key, {}};
        rows << cardButtonRow({
            env.button(open.label, open.color, openCall, data.canOpenPr()),
            env.reviseButton(QStringLiteral("Rework…"), QStringLiteral("What should the agent rework before this becomes a PR?"),
                             {data.sessionId, QStringLiteral("revise_after_checks"), key, {}}),
            env.button(QStringLiteral("Cancel"), &HalvoColors::danger, {data.sessionId, QStringLiteral("cancel"), key, {}}),
        });
    }
    return new AgentCardShell(vbox(rows, 6), color);
}

QWidget* buildPrCard(const AgentPrData& data, const AgentCardEnv& env)
{
    // Number 12 with the title "Fix login" reads "PR #12: Fix login"; without a title it stays "PR
    // #12".
    QString title = QStringLiteral("PR #%1").arg(data.number);
    if (data.title) {
        title += QStringLiteral(": ") + *data.title;
    }
    auto* text = new detail::LineText(title, cardBoldFont(), &HalvoColors::textPrimary);
    text->setObjectName(QStringLiteral("prTitle"));
    QList<QWidget*> header{new GlyphView(QStringLiteral("merge"), 16, &HalvoColors::success, QSize(18, 18)), text};
    // Also shown when the payload does not say, because the parser treats all but an explicit
    // false as a draft.
    if (data.draft) {
        auto* chip = new Chip(QStringLiteral("draft"),
                              ChipLook::tinted(&HalvoColors::textMuted, 0.15, AppTypography::font(TextStyle::labelSmall)));
        chip->setObjectName(QStringLiteral("draftChip"));
        header << chip;
    }
    // Always present, unlike the links of the checks card, because a payload without an address is
    // refused by the parser.
    auto* link = new LinkText(QStringLiteral("View on GitHub"), [env, url = data.url] { env.openLink(url); });
    link->setObjectName(QStringLiteral("prLink"));
    return new AgentCardShell(vbox({hbox(header, 8), link}, 6), &HalvoColors::success);
}

} // namespace ostrim::detail
