/*
 * Shows the state of the current voice call in a bar that hides itself when there is none. Two
 * watches, one on the voice session and one on the audio level, both call refresh(), which reads
 * both providers again and derives visibility, the speaking flag, the status line and the button
 * states together. Clicks go the other way: a button sends a command to the session notifier, and
 * its look changes when the session's state does. SpeakingDot and VoiceIconBtn hold no call state
 * of their own and draw what refresh() last gave them.
 */
#include "features/channels/presentation/voice_status_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/voice/voice_levels.h"
#include "features/voice/voice_session_notifier.h"
#include "shared/widgets/two_lines.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/toast.h"

namespace ostrim::detail {

namespace {
constexpr int kDotMs = 120;
// The level has to exceed this, so exactly 0.02 still counts as silence.
constexpr double kSpeakingLevel = 0.02;
} // namespace

VoiceIconBtn::VoiceIconBtn(const QString& glyph, const QString& tooltip, bool active, ColorSlot activeColor,
                           QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _activeColor(activeColor)
{
    // A virtual call in a constructor resolves to this class, so the size is the 26 by 26 given
    // here even if a subclass overrides sizeHint().
    setFixedSize(sizeHint());
    set(glyph, tooltip, active);
}

void VoiceIconBtn::set(const QString& glyph, const QString& tooltip, bool active)
{
    _glyph = glyph;
    _active = active;
    setToolTip(detail::plainToolTip(tooltip));
    setAccessibleName(tooltip);
    update();
}

QColor VoiceIconBtn::shownColor() const
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    // A null _activeColor falls back to danger: muted and deafened buttons therefore show red, as
    // both are built with nullptr. An inactive button ignores the slot.
    return _active ? (_activeColor ? c.*_activeColor : c.danger) : c.textSecondary;
}

void VoiceIconBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(4, (height() - 18) / 2.0, 18, 18), _glyph, shownColor());
}

// The speaking dot: larger and glowing while the user speaks.
class SpeakingDot : public QWidget {
public:
    explicit SpeakingDot(QWidget* parent) : QWidget(parent), _speaking(new Tween(this, 0, kDotMs))
    {
        repaintOnThemeChange(this);
        setFixedSize(22, 22);
    }
    // Animates between 0 and 1, and paintEvent() mixes size and opacity from the value reached so
    // far.
    void setSpeaking(bool speaking) { _speaking->animateTo(speaking ? 1 : 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        const qreal t = _speaking->value();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // Six translucent discs are stacked from the largest down, so their alphas add up towards
        // the centre. At t = 1 the outer one has radius 11.4 and alpha about 0.04, the inner one
        // radius 6.9 and alpha about 0.26. At t = 0 the loop does not run.
        for (int i = 6; i >= 1 && t > 0; --i) {
            QColor glow = c.statusOnline;
            glow.setAlphaF(0.6 * t * (1.0 - i / 7.0) / 2);
            p.setBrush(glow);
            p.drawEllipse(centre, 5 + 1 + i * 0.9, 5 + 1 + i * 0.9);
        }
        QColor fill = c.statusOnline;
        // The idle dot has radius 4 at 30 % opacity, the speaking one radius 5 at full opacity.
        fill.setAlphaF(0.3 + 0.7 * t);
        const qreal r = 4 + t;
        p.setBrush(fill);
        p.drawEllipse(centre, r, r);
    }

private:
    Tween* _speaking;
};

VoiceStatusBar::VoiceStatusBar(state::Container& container, QWidget* parent) : QWidget(parent), _container(container)
{
    repaintOnThemeChange(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 8, 7);
    row->setSpacing(0);
    _dot = new SpeakingDot(this);
    row->addWidget(_dot);
    row->addSpacing(6);
    _texts = new TwoLines(this);
    // The stretch gives the spare width to the text, which keeps the three buttons at the right
    // edge.
    row->addWidget(_texts, 1);
    _mute = new VoiceIconBtn(QStringLiteral("mic"), QStringLiteral("Mute"), false, nullptr, this);
    _deafen = new VoiceIconBtn(QStringLiteral("headset"), QStringLiteral("Deafen"), false, nullptr, this);
    // Built active and not touched by refresh(), so it keeps the danger colour.
    _disconnect = new VoiceIconBtn(QStringLiteral("call_end"), QStringLiteral("Disconnect"), true, &HalvoColors::danger, this);
    row->addWidget(_mute);
    row->addWidget(_deafen);
    row->addWidget(_disconnect);
    // Callers do not wait for the session's commands.
    connect(_mute, &QAbstractButton::clicked, this, [this] { _container.read(voiceSessionProvider.ref()).toggleMute(); });
    connect(_deafen, &QAbstractButton::clicked, this,
            [this] { _container.read(voiceSessionProvider.ref()).toggleDeafen(); });
    connect(_disconnect, &QAbstractButton::clicked, this,
            [this] { _container.read(voiceSessionProvider.ref()).disconnect(); });
    _sessionWatch = _container.watch(voiceSessionProvider.ref(), [this] { refresh(); });
    // A call that ends by itself is said where the call was shown, once for the window.
    VoiceSessionNotifier& session = _container.read(voiceSessionProvider.ref());
    connect(&session, &VoiceSessionNotifier::callLost, this, [this, &session](const QString& message) {
        // Visibility is tested first, so a hidden bar does not use up the claim that another one
        // could make. The bar must still be showing when the signal arrives, or it stays silent.
        if (isVisible() && session.claimLostNotice()) {
            showToast(this, message, {std::chrono::seconds(8), ToastKind::error});
        }
    });
    _levelWatch = _container.watch(voiceAudioLevelProvider.ref(), [this] { refresh(); });
    // Sets the first state; it uses the dot, the texts and the buttons, so it has to come after
    // they are built.
    refresh();
}

// Both getters read the label itself, so a hidden bar still returns the text of its last shown
// state.
QString VoiceStatusBar::statusText() const { return _texts->top().text; }
QString VoiceStatusBar::channelName() const { return _texts->bottom().text; }

void VoiceStatusBar::refresh()
{
    const VoiceSession& s = _container.read(voiceSessionProvider.ref()).value();
    const bool shown = s.connected && s.channelId;
    setVisible(shown);
    // The early return leaves the children as they were; the next refresh that shows the bar
    // overwrites them.
    if (!shown) {
        _speaking = false;
        return;
    }
    _speaking = !s.muted && _container.read(voiceAudioLevelProvider.ref()).value() > kSpeakingLevel;
    _dot->setSpeaking(_speaking);
    // The first condition that holds wins, and the colour follows the same order. While
    // reconnecting with a level of 0.5 the line reads "Reconnecting…" in the warning colour,
    // though the dot still glows.
    _texts->setLines({s.reconnecting ? QStringLiteral("Reconnecting…")
                      : s.noAudio    ? QStringLiteral("No audio from the server")
                      : _speaking    ? QStringLiteral("Speaking")
                                     : QStringLiteral("Voice Connected"),
                      scaledFont(TextStyle::bodySmall, 11, 600),
                      s.reconnecting || s.noAudio ? &HalvoColors::warning
                      : _speaking                 ? &HalvoColors::statusOnline
                                                  : &HalvoColors::textSecondary},
                     {s.channelName, scaledFont(TextStyle::bodySmall, 11, 400), &HalvoColors::textMuted});
    // The glyph shows the present state, the tooltip names what a click does: a muted user sees
    // mic_off with "Unmute".
    _mute->set(s.muted ? QStringLiteral("mic_off") : QStringLiteral("mic"), s.muted ? QStringLiteral("Unmute")
                                                                                    : QStringLiteral("Mute"),
               s.muted);
    _deafen->set(s.deafened ? QStringLiteral("headset_off") : QStringLiteral("headset"),
                 s.deafened ? QStringLiteral("Undeafen") : QStringLiteral("Deafen"), s.deafened);
    update();
}

void VoiceStatusBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    p.fillRect(QRect(0, 0, width(), 1), c.border);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

} // namespace ostrim::detail
