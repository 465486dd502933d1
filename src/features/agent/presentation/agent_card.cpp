/*
 * Draws an agent message as a card and carries the user's decisions from its buttons to the
 * notifier. The constructor watches the provider for the message id and calls rebuild, which
 * parses the metadata by kind and hands the record to the matching view builder together with an
 * AgentCardEnv. Buttons made through that environment call act on the notifier, and a change in
 * the provider leads back to rebuild, which replaces the whole content. Buttons therefore never
 * update themselves: their busy and enabled states are those at the time of building.
 */
#include "features/agent/presentation/agent_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/platform/url_launcher.h"
#include "features/agent/agent_card_state.h"
#include "features/agent/agent_payloads.h"
#include "features/agent/presentation/agent_card_shell.h"
#include "features/agent/presentation/agent_card_views.h"
#include "features/agent/presentation/revise_dialog.h"
#include "features/auth/auth_notifier.h"
#include "features/github/presentation/card_parts.h"
#include "shared/widgets/focus_parking.h"

namespace ostrim {

namespace detail {

namespace {

// The arguments are taken by value because they must last while the dialog is open, when the
// button that started the flow may already be gone. The two pointers are weak, so they turn null
// if their objects are destroyed.
QCoro::Task<> reviseFlow(QPointer<QWidget> host, QPointer<AgentCardNotifier> notifier, QString hint, AgentCall call)
{
    if (!notifier || !host) {
        co_return;
    }
    // Must be made before the wait, since the check after it asks whether this stamp still holds.
    const state::BuildStamp build(*notifier);
    const std::optional<QString> text = co_await showReviseDialog(host, hint);
    // The card may have been rebuilt meanwhile; its holder decides, and it must still be the
    // one of this account.
    if (!build.current() || !text) {
        co_return;
    }
    const QString comment = text->trimmed();
    if (comment.isEmpty()) {
        co_return;
    }
    co_await notifier->act(call.sessionId, call.action, comment, call.nonceKey, call.changeId);
}

} // namespace

std::optional<QString> AgentCardEnv::running() const { return notifier ? notifier->running() : std::nullopt; }

bool AgentCardEnv::expanded() const { return notifier && notifier->expanded(); }

void AgentCardEnv::toggleExpanded() const
{
    if (notifier) {
        notifier->toggleExpanded();
    }
}

bool AgentCardEnv::isRequester(const std::optional<QString>& requesterId) const
{
    // With no known requester nobody may decide, so the card offers no decisions instead of
    // offering them to everyone.
    if (!requesterId) {
        return false;
    }
    const AuthState* state = container.read(authStateProvider.ref()).valueOrNull();
    if (!state || !state->currentUser) {
        return false;
    }
    return state->currentUser->id == *requesterId;
}

AgentActionButton* AgentCardEnv::button(const QString& label, ColorSlot color, const AgentCall& call, bool allowed) const
{
    // Read once for both flags. While "open_pr" runs, the button with that action is busy and the
    // others are disabled; with nothing running, an empty value equals no action, so none is busy.
    const std::optional<QString> now = running();
    QPointer<AgentCardNotifier> n = notifier;
    // Captures copies, since the environment is a local of rebuild and is gone when the click
    // comes. The weak pointer makes a late click do nothing.
    return new AgentActionButton(label, color, now == call.action, !now && allowed, [n, call] {
        if (n) {
            n->act(call.sessionId, call.action, std::nullopt, call.nonceKey, call.changeId);
        }
    });
}

AgentActionButton* AgentCardEnv::reviseButton(const QString& label, const QString& hint, const AgentCall& call) const
{
    const std::optional<QString> now = running();
    QPointer<AgentCardNotifier> n = notifier;
    QPointer<QWidget> h = host;
    return new AgentActionButton(label, &HalvoColors::accent, now == call.action, !now,
                                 [n, h, hint, call] { reviseFlow(h, n, hint, call); });
}

void AgentCardEnv::openLink(const QString& address) const { openWebLink(container, address); }

QFont cardBoldFont()
{
    QFont f = AppTypography::font(TextStyle::bodyMedium);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont cardSmallMono(int pixelSize, int weight) { return monoFont(pixelSize, weight); }

QWidget* cardButtonRow(const QList<QWidget*>& buttons)
{
    QWidget* row = hbox(buttons, 8);
    row->setContentsMargins(0, 4, 0, 0);
    return row;
}

QWidget* wrappedText(const QString& text, TextStyle style, ColorSlot color, bool italic)
{
    QFont f = AppTypography::font(style);
    f.setItalic(italic);
    return new CardParagraph(text, f, color);
}

} // namespace detail

bool AgentCard::canRender(const std::optional<QJsonObject>& metadata)
{
    // Looks at the kind only. A known kind with an unreadable payload still gets a card, which
    // then shows the unsupported line.
    return metadata && isAgentKind(metadata->value(QStringLiteral("kind")));
}

AgentCard::AgentCard(state::Container& container, const Message& message, QWidget* parent)
    : QWidget(parent), _container(container), _messageId(message.id), _metadata(message.metadata.value_or(QJsonObject{})),
      _parking(std::make_unique<detail::FocusParking>(this))
{
    _kind = _metadata.value(QStringLiteral("kind")).toString();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    setMaximumWidth(AgentCardShell::kMaxWidth);
    // The watch calls back into rebuild, so the layout and the metadata have to be in place before
    // it is set.
    _watch = _container.watch(agentCardProvider(_messageId), [this] { rebuild(); });
    _container.read(agentCardProvider(_messageId)).attachView(this);
    rebuild();
}

// Defined here because the header only declares FocusParking, and the unique_ptr needs the full
// type to delete it.
AgentCard::~AgentCard() = default;

QSize AgentCard::sizeHint() const
{
    if (!_supported) {
        return QWidget::sizeHint();
    }
    // Asks for the full card width and for the height the content needs at that width, since
    // wrapped text makes the height depend on the width.
    const int width = AgentCardShell::kMaxWidth;
    return QSize(width, hasHeightForWidth() ? heightForWidth(width) : QWidget::sizeHint().height());
}

void AgentCard::rebuild()
{
    // Read again on every rebuild rather than kept from the constructor, so the buttons get the
    // notifier that the provider holds now.
    auto* notifier = &_container.read(agentCardProvider(_messageId));
    notifier->attachView(this);
    const detail::AgentCardEnv env{_container, notifier, this};
    QWidget* built = nullptr;
    if (_kind == QLatin1String("agent_status")) {
        if (auto d = AgentStatusData::tryParse(_metadata)) {
            built = detail::buildStatusCard(*d, env);
        }
    } else if (_kind == QLatin1String("agent_plan")) {
        if (auto d = AgentPlanData::tryParse(_metadata)) {
            built = detail::buildPlanCard(*d, env);
        }
    } else if (_kind == QLatin1String("agent_diff")) {
        if (auto d = AgentDiffData::tryParse(_metadata)) {
            built = detail::buildDiffCard(*d, env);
        }
    } else if (_kind == QLatin1String("agent_confirm")) {
        if (auto d = AgentConfirmData::tryParse(_metadata)) {
            built = detail::buildConfirmCard(*d, env);
        }
    } else if (_kind == QLatin1String("agent_pr")) {
        if (auto d = AgentPrData::tryParse(_metadata)) {
            built = detail::buildPrCard(*d, env);
        }
    }
    // Stays null for an unknown kind and also when tryParse refused the payload; both end in the
    // muted line below.
    _supported = built != nullptr;
    if (!built) {
        built = new detail::LineText(QStringLiteral("Agent update (unsupported payload)"), AppTypography::font(TextStyle::bodySmall),
                             &HalvoColors::textMuted);
    }
    // The old content may be the sender of the click that caused this rebuild.
    _parking->park();
    if (_content) {
        // Hidden and taken out of the layout at once, because deleteLater only deletes it later,
        // from the event loop. Until then the old and new content would both take up room.
        _content->hide();
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    _content = built;
    layout()->addWidget(built);
    if (isVisible()) {
        // Shown now, not on the next turn, so that the focus can move on to it.
        built->show();
    }
    // The order matters: the focus is parked before the old content is hidden, and restored only
    // once the new content is in the layout.
    _parking->replaced();
    _parking->restore();
}

} // namespace ostrim
