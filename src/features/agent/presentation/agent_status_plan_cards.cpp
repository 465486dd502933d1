// The status card and the plan card.
#include <QEvent>
#include <QLabel>

#include "features/agent/agent_card_look.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/agent/presentation/agent_card_views.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

namespace {

constexpr int kLogLimit = 8;

// One plan step: its number, its description and its paths in three colours on one
// wrapping line. Every text is escaped, so the agent's words stay plain text.
class StepLine : public QLabel {
public:
    // Rendering comes last because it reads the members and the widget's own colours. The label
    // has no parent yet at this point, so the text is built again once it gets one.
    StepLine(int number, QString description, QStringList paths)
        : _number(number), _description(std::move(description)), _paths(std::move(paths))
    {
        setObjectName(QStringLiteral("planStep"));
        // Set explicitly so that the label does not have to guess from the text whether it is
        // markup.
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setWordWrap(true);
        setFont(AppTypography::font(TextStyle::bodyMedium));
        render();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The colours are written into the markup, so a theme change does not reach them until the
        // text is rebuilt. A new parent counts too, since the colours are looked up from this
        // widget. The flag keeps a change event raised during setText from starting another
        // render.
        if (!_rendering && (isThemeChange(event) || event->type() == QEvent::ParentChange)) {
            render();
        }
        QLabel::changeEvent(event);
    }

private:
    void render()
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        // The values go in through a single arg call, which replaces the markers in one pass. With
        // chained calls, a description containing "%1" would have that part replaced by a later
        // value.
        QString html = QStringLiteral("<span style=\"color:%1\">%2. </span><span style=\"color:%3\">%4</span>")
                           .arg(c.textMuted.name(), QString::number(_number), c.textSecondary.name(),
                                _description.toHtmlEscaped());
        // The paths are joined first and escaped afterwards, as one string such as "a.cpp, b.cpp".
        // A step without paths ends after its description.
        if (!_paths.isEmpty()) {
            html += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1; font-family:'%2'; font-size:11px\">%3</span>")
                        .arg(c.textMuted.name(), monoFont(11).family(), _paths.join(QStringLiteral(", ")).toHtmlEscaped());
        }
        _rendering = true;
        setText(html);
        _rendering = false;
    }

    int _number;
    QString _description;
    QStringList _paths;
    bool _rendering = false;
};

} // namespace

// Stacks the title, the log lines and the error, if there is one. The environment goes unused
// because this card offers no decisions.
QWidget* buildStatusCard(const AgentStatusData& data, const AgentCardEnv&)
{
    const ColorSlot accent = AgentCardLook::statusAccent(data);
    // The two branches create different widget classes, so one is cast to QWidget* to give the
    // conditional a common type.
    QWidget* lead = data.isWorking() ? static_cast<QWidget*>(new ProgressSpinner(14, 2, &HalvoColors::accent))
                                     : new GlyphView(AgentCardLook::statusIcon(data), 16, accent, QSize(18, 18));
    lead->setObjectName(QStringLiteral("statusLead"));
    auto* title = new detail::LineText(QStringLiteral("Dev agent — ") + data.stageLabel, cardBoldFont(), &HalvoColors::textPrimary);
    QList<QWidget*> rows{hbox({lead, title}, 8)};
    // Counts from the front of the log: with 12 entries, 0 to 7 are shown and 8 to 11 are left
    // out.
    for (qsizetype i = 0; i < std::min<qsizetype>(data.log.size(), kLogLimit); ++i) {
        auto* line = new detail::LineText(QStringLiteral("· ") + data.log[i].text, cardSmallMono(), &HalvoColors::textMuted);
        line->setObjectName(QStringLiteral("logLine"));
        rows << line;
    }
    if (data.error) {
        rows << wrappedText(*data.error, TextStyle::bodySmall, &HalvoColors::danger);
    }
    return new AgentCardShell(vbox(rows, 6), accent);
}

// Shows the header, the summary if it has text, and the numbered steps, then one of three endings:
// a note on the state when the plan can no longer be decided, buttons when it can and the viewer
// is the requester, or nothing for other viewers.
QWidget* buildPlanCard(const AgentPlanData& data, const AgentCardEnv& env)
{
    auto* icon = new GlyphView(QStringLiteral("assignment"), 16, &HalvoColors::info, QSize(18, 18));
    auto* title = new detail::LineText(AgentCardLook::planHeader(data), cardBoldFont(), &HalvoColors::textPrimary);
    title->setObjectName(QStringLiteral("planHeader"));
    QList<QWidget*> rows{hbox({icon, title}, 8)};
    if (!data.summary.isEmpty()) {
        rows << wrappedText(data.summary, TextStyle::bodyMedium, &HalvoColors::textSecondary);
    }
    for (qsizetype i = 0; i < data.steps.size(); ++i) {
        // Steps are numbered from 1, so index 0 reads "1."
        rows << new StepLine(int(i) + 1, data.steps[i].description, data.steps[i].paths);
    }
    if (!data.isActionable()) {
        QWidget* note = wrappedText(AgentCardLook::planStateNote(data.state), TextStyle::bodySmall, &HalvoColors::textMuted, true);
        note->setObjectName(QStringLiteral("stateNote"));
        rows << note;
    } else if (env.isRequester(data.requesterId)) {
        const QString key = data.nonceKey();
        // The last field, where the diff card puts a change id, stays empty: these decisions apply
        // to the plan as a whole.
        rows << cardButtonRow({
            env.button(QStringLiteral("Approve"), &HalvoColors::success, {data.sessionId, QStringLiteral("approve_plan"), key, {}}),
            env.reviseButton(QStringLiteral("Revise…"), QStringLiteral("Describe what the plan should do differently."),
                             {data.sessionId, QStringLiteral("revise_plan"), key, {}}),
            env.button(QStringLiteral("Deny"), &HalvoColors::danger, {data.sessionId, QStringLiteral("deny_plan"), key, {}}),
        });
    }
    return new AgentCardShell(vbox(rows, 6), &HalvoColors::info);
}

} // namespace ostrim::detail
