// The change card: one proposed file change with its patch preview and decisions.
#include <QVBoxLayout>

#include "features/agent/agent_card_look.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/agent/presentation/agent_card_views.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/chip.h"
#include "features/github/presentation/diff_lines.h"

namespace ostrim::detail {

namespace {

// Frames the lines it is given in a bordered box, with the view inside a sideways scroller. It
// does no cutting of its own: buildDiffCard passes a list already shortened to what should show,
// and skips the call when that list is empty.
QWidget* patchPreview(const QList<DiffLine>& lines)
{
    auto* box = new detail::RoundedBox(&HalvoColors::surface, &HalvoColors::border, 6);
    box->setObjectName(QStringLiteral("patchPreview"));
    auto* layout = new QVBoxLayout(box);
    // A child paints over its parent, so this one-pixel inset keeps the scroller off the box's
    // outermost pixels.
    layout->setContentsMargins(1, 1, 1, 1);
    auto* view = new PatchLinesView(lines, cardDiffLook());
    view->setObjectName(QStringLiteral("patchLines"));
    layout->addWidget(new SidewaysScroller(view));
    return box;
}

} // namespace

// Collects rows from top to bottom and stacks them in one shell. A resolved change keeps just the
// header row; an open one can add the reason, the revision comment, the patch, the expand link,
// the staging note and the buttons, each under its own condition. The status colour is picked once
// and shared by the icon, the chip and the shell.
QWidget* buildDiffCard(const AgentDiffData& data, const AgentCardEnv& env)
{
    const ColorSlot color = AgentCardLook::diffStatusColor(data.status);
    const QFont small = AppTypography::font(TextStyle::bodySmall);
    auto* path = new detail::LineText(data.path, cardSmallMono(12, QFont::DemiBold), &HalvoColors::textPrimary);
    path->setObjectName(QStringLiteral("diffPath"));
    path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QList<QWidget*> header{new GlyphView(AgentCardLook::diffActionIcon(data.action), 16, color, QSize(18, 18)), path,
                           new detail::LineText(QStringLiteral("+%1").arg(data.additions), small, &HalvoColors::success),
                           new detail::LineText(QStringLiteral("\u2212%1").arg(data.deletions), small, &HalvoColors::danger)};
    // Names go by position: 0 is the icon, 1 the path, 2 the additions, 3 the deletions. A widget
    // inserted before these would shift the names; the revision mark and the chip are appended
    // later for that reason.
    header[2]->setObjectName(QStringLiteral("additions"));
    header[3]->setObjectName(QStringLiteral("deletions"));
    // Revision 1 gets no mark; the first one shown is "rev 2".
    if (data.revision >= 2) {
        header << new detail::LineText(QStringLiteral("rev %1").arg(data.revision), small, &HalvoColors::textMuted);
    }
    auto* chip = new Chip(data.status, ChipLook::tinted(color, 0.14, AppTypography::font(TextStyle::labelSmall)));
    chip->setObjectName(QStringLiteral("statusChip"));
    header << chip;
    QList<QWidget*> rows{hbox(header, 8, false)};

    if (!data.isResolved()) {
        if (data.reason && !data.reason->isEmpty()) {
            rows << wrappedText(*data.reason, TextStyle::bodyMedium, &HalvoColors::textSecondary);
        }
        // A comment held under another status stays hidden.
        if (data.status == QLatin1String("revising") && data.comment) {
            rows << wrappedText(QStringLiteral("Revising: ") + *data.comment, TextStyle::bodySmall, &HalvoColors::warning, true);
        }
        // The whole patch is parsed even when collapsed, because the expand link below needs the
        // full line count and not the number shown.
        const QList<DiffLine> lines = parsePatch(data.patch);
        const bool expanded = env.expanded();
        const qsizetype shown = expanded ? lines.size() : std::min<qsizetype>(lines.size(), AgentCardLook::previewLineLimit);
        if (shown > 0) {
            rows << patchPreview(lines.mid(0, shown));
        }
        if (const auto link = AgentCardLook::expandLink(int(lines.size()), data.truncated, expanded)) {
            // The link's callback runs long after this function returned, so it holds its own copy
            // of the environment instead of the caller's reference. A link that can't be tapped
            // gets an empty function.
            AgentCardEnv copy = env;
            auto* text = new LinkText(link->text, link->tappable ? std::function<void()>([copy] { copy.toggleExpanded(); })
                                                                 : std::function<void()>(),
                                      link->accent ? &HalvoColors::accent : &HalvoColors::textMuted);
            text->setObjectName(QStringLiteral("expandLink"));
            rows << text;
        }
        if (data.isAwaitingStaging()) {
            QWidget* note = wrappedText(QStringLiteral("Review opens when the agent finishes staging all files."),
                                        TextStyle::bodySmall, &HalvoColors::textMuted, true);
            note->setObjectName(QStringLiteral("stagingNote"));
            rows << note;
        }
        // Both conditions must hold: a user who is not the requester sees the same card without
        // buttons.
        if (data.isActionable() && env.isRequester(data.requesterId)) {
            // The three decisions carry the same session, key and change id and differ in the
            // action name.
            const QString key = data.nonceKey();
            rows << cardButtonRow({
                env.button(QStringLiteral("Approve"), &HalvoColors::success,
                           {data.sessionId, QStringLiteral("approve_file"), key, data.changeId}),
                env.reviseButton(QStringLiteral("Revise…"), QStringLiteral("What should be different about ") + data.path + u'?',
                                 {data.sessionId, QStringLiteral("revise_file"), key, data.changeId}),
                env.button(QStringLiteral("Deny"), &HalvoColors::danger,
                           {data.sessionId, QStringLiteral("deny_file"), key, data.changeId}),
            });
        }
    }
    return new AgentCardShell(vbox(rows, 6), color);
}

} // namespace ostrim::detail
