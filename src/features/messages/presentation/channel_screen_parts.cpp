/*
 * Provides the widgets around the message list: the app bar, the loading, empty and error pages,
 * the typing line and the banner above the composer. They decide nothing about the channel
 * themselves: their owner pushes texts and flags in through setters, and clicks go back out
 * through callbacks given at construction. The parts painted by hand look their colours up at each
 * paint, and most of them ask to be repainted when the theme changes. The typing dots run their
 * animation only between being shown and being hidden.
 */
#include "features/messages/presentation/channel_screen_parts.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/messages/message_format.h"
#include "features/messages/presentation/message_document.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/theme_change.h"
#include "shared/utils/shown_text.h"

namespace ostrim::detail {

namespace {

// The people glyph, in the accent colour while the members pane is set to show: a toggle
// button, pressed while the pane shows.
class MembersToggle : public Pressable {
public:
    explicit MembersToggle(QWidget* parent) : Pressable(QAccessible::PushButton, parent)
    {
        setFixedSize(32, 32);
        setCheckable(true);
        setFocusRingRadius(6);
        setToolTip(QStringLiteral("Members"));
        setAccessibleName(QStringLiteral("Members"));
    }
    // The checked state is the one record of whether the glyph is lit. setChecked does not emit
    // clicked, so a state coming from the layout does not run the toggle callback again.
    void setLit(bool lit)
    {
        setChecked(lit);
        update();
    }
    bool isLit() const { return isChecked(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The hover level scales the overlay's alpha, so the highlight fades in and out; at 0
        // nothing is drawn. In the 32 pixel button it covers 28 pixels, and the glyph below gets
        // 20, the size of the search glyph beside it.
        if (hoverLevel() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlphaScaled(c.hoverOverlay, hoverLevel()));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
        Icons::paint(p, QRectF(rect()).adjusted(6, 6, -6, -6), QStringLiteral("people"), isChecked() ? c.accent : c.textSecondary);
    }
};

} // namespace

// ---- app bar ----

ChannelAppBar::ChannelAppBar(std::function<void()> onSearch, std::function<void()> onToggleMembers, QWidget* parent)
    : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    // The bottom pixel is kept free for the border that paintEvent draws: of the 40 pixels the
    // children get 39.
    row->setContentsMargins(16, 0, 8, 1);
    row->setSpacing(8);
    _icon = new GlyphView(QStringLiteral("tag"), 20, &HalvoColors::textMuted, QSize(22, 22), this);
    row->addWidget(_icon);
    _name = new ElidedLabel(QString(), TextStyle::titleMedium, nullptr, this);
    row->addWidget(_name, 1);
    auto* search = new IconButton(QStringLiteral("search"), 20, &HalvoColors::textSecondary, QSize(32, 32),
                                  QStringLiteral("Search messages"), this);
    connect(search, &QAbstractButton::clicked, this, [onSearch] { onSearch(); });
    _search = search;
    row->addWidget(search);
    auto* members = new MembersToggle(this);
    connect(members, &QAbstractButton::clicked, this, [onToggleMembers] { onToggleMembers(); });
    _members = members;
    row->addWidget(members);
}

// Can be called on every refresh of the channel: the icon is exchanged only when the glyph
// differs, and the name is simply set.
void ChannelAppBar::setChannel(const QString& glyph, const QString& name)
{
    if (_icon->glyph() != glyph) {
        auto* icon = new GlyphView(glyph, 20, &HalvoColors::textMuted, QSize(22, 22), this);
        // The new icon takes over the old one's place at the start of the row, so this has to come
        // before the delete; a deleted widget leaves the layout and there would be no place to
        // take.
        layout()->replaceWidget(_icon, icon);
        delete _icon;
        _icon = icon;
    }
    _name->setText(name);
}

// Shows or hides the button itself, for channels with or without a members pane. Whether it is lit
// is set apart, by setMembersVisible.
void ChannelAppBar::setMembersAvailable(bool available) { _members->setVisible(available); }

QString ChannelAppBar::name() const { return _name->text(); }

QString ChannelAppBar::glyph() const { return _icon->glyph(); }

void ChannelAppBar::setMembersVisible(bool visible)
{
    _membersShown = visible;
    // The constructor stored a MembersToggle in _members, which is what makes this unchecked cast
    // valid.
    static_cast<MembersToggle*>(_members)->setLit(visible);
}

void ChannelAppBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

// ---- skeleton, empty, error ----

MessageListSkeleton::MessageListSkeleton(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setAccessibleName(QStringLiteral("Loading messages"));
}

// Draws placeholder rows from the bottom up, as messages gather at the bottom of a list. Rows are
// 52 high and start 8 above the edge: at height 200 their tops are 140, 88, 36 and -16, so the
// fourth is cut off at the top and the loop ends. Ten rows are the limit however tall the widget
// is.
void MessageListSkeleton::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.background);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceHigh);
    int bottom = height() - 8;
    for (int i = 0; i < 10 && bottom > 0; ++i) {
        const int top = bottom - 52;
        p.drawEllipse(QRectF(16, top + 8, 36, 36));
        p.drawRoundedRect(QRectF(64, top + 10, 100, 12), 4, 4);
        // A widget narrower than the 80 pixels of margins would give a negative width, so it stops
        // at 0.
        p.drawRoundedRect(QRectF(64, top + 28, std::max(0, width() - 64 - 16), 14), 4, 4);
        bottom = top;
    }
}

EmptyChannel::EmptyChannel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // A long channel name wraps inside the screen's margins instead of running past both edges.
    column->setContentsMargins(24, 0, 24, 0);
    // Equal stretches above and below keep the contents centred vertically.
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("tag"), 40, &HalvoColors::textMuted, QSize(48, 48), this), 0,
                      Qt::AlignHCenter);
    _title = new TextLabel(QStringLiteral("Nothing here yet"), TextStyle::titleMedium, nullptr, this);
    _title->setAlignment(Qt::AlignHCenter);
    _title->setWordWrap(true);
    column->addWidget(_title);
    auto* hint = new TextLabel(QStringLiteral("Say something."), TextStyle::bodyMedium, &HalvoColors::textMuted, this);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch(1);
}

// A channel named general gives "Nothing in #general yet". No name, as for a direct message, gives
// the general wording.
void EmptyChannel::setChannelName(const std::optional<QString>& name)
{
    _title->setText(name ? QStringLiteral("Nothing in #") + isolated(*name) + QStringLiteral(" yet") : QStringLiteral("Nothing here yet"));
}

QString EmptyChannel::title() const { return _title->text(); }

// The reason starts out empty and comes through setReason. Retry only runs the callback; the page
// stays until its owner switches to another.
MessageListError::MessageListError(std::function<void()> onRetry, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(new GlyphView(QStringLiteral("error_outline"), 40, &HalvoColors::danger, QSize(48, 48), this), 0,
                      Qt::AlignHCenter);
    auto* title = new TextLabel(QStringLiteral("Failed to load messages"), TextStyle::titleMedium, nullptr, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    _reason = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::textMuted, this);
    _reason->setAlignment(Qt::AlignHCenter);
    _reason->setWordWrap(true);
    // At most three lines.
    _reason->setMaximumHeight(3 * AppTypography::lineHeight(TextStyle::bodySmall) + 2);
    column->addWidget(_reason);
    auto* retry = new KitButton(QStringLiteral("Retry"), ButtonKind::text, this);
    connect(retry, &QAbstractButton::clicked, this, [onRetry] { onRetry(); });
    _retry = retry;
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void MessageListError::setReason(const QString& reason) { _reason->setText(reason); }

QString MessageListError::reason() const { return _reason->text(); }

// ---- typing ----

TypingDots::TypingDots(QWidget* parent) : QWidget(parent), _controller(new QVariantAnimation(this))
{
    repaintOnThemeChange(this);
    setFixedSize(24, 12);
    // The value is the position within one cycle, from 0 to 1 in a second, and a loop count of -1
    // repeats it until stopped. It is not started here: showEvent does that.
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(1000);
    _controller->setLoopCount(-1);
    connect(_controller, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Opacity of dot i at cycle position v: a triangle wave that rises to 1 at mid-cycle and falls
// again, each dot 0.3 of a cycle behind the one before and never fainter than 0.3. At v = 0.5 dot
// 0 is at its peak of 1.0, dot 1 has t = 0.2 and gets 0.4, and dot 2 has t = 0.9, whose 0.2 is
// raised to 0.3.
qreal TypingDots::dotOpacity(qreal v, int i)
{
    qreal t = std::fmod(v - 0.3 * i, 1.0);
    // fmod keeps the sign of its first argument, so a dot whose turn has not come yet gets a
    // negative rest: -0.1 becomes 0.9, the end of the previous cycle.
    if (t < 0) {
        t += 1.0;
    }
    const qreal b = t < 0.5 ? 2 * t : 2 * (1 - t);
    return std::clamp(b, 0.3, 1.0);
}

bool TypingDots::isAnimating() const { return _controller->state() == QAbstractAnimation::Running; }

void TypingDots::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _controller->start();
}

// Without the stop the endless animation would go on ticking for a widget nobody sees.
void TypingDots::hideEvent(QHideEvent* event)
{
    _controller->stop();
    QWidget::hideEvent(event);
}

void TypingDots::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal v = _controller->currentValue().toReal();
    for (int i = 0; i < 3; ++i) {
        QColor dot = c.textMuted;
        dot.setAlphaF(dotOpacity(v, i));
        p.setBrush(dot);
        // The dots are 5 wide and start at 2, 10 and 18, so the last ends at 23 within the fixed
        // width of 24.
        p.drawEllipse(QRectF(2 + i * 8, height() / 2.0 - 2.5, 5, 5));
    }
}

TypingIndicator::TypingIndicator(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    _dots = new TypingDots(this);
    row->addWidget(_dots);
    _text = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    // Works on a copy, changing only the slant, so the size and family of the text style stay.
    QFont f = _text->font();
    f.setItalic(true);
    _text->setFont(f);
    row->addWidget(_text, 1);
    setFixedHeight(20);
}

void TypingIndicator::setNames(const QStringList& names) { _text->setText(typingText(names)); }

QString TypingIndicator::text() const { return _text->text(); }

// ---- banners ----

ComposerBanner::ComposerBanner(Kind kind, std::function<void()> onCancel, QWidget* parent) : QWidget(parent), _kind(kind)
{
    repaintOnThemeChange(this);
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    // Measured from the widget's edge, while the painted background begins 16 in on both sides:
    // the contents sit 12 inside it on the left and 8 on the right.
    row->setContentsMargins(28, 0, 24, 0);
    row->setSpacing(6);
    row->addWidget(new GlyphView(kind == Kind::reply ? QStringLiteral("reply") : QStringLiteral("edit"), 16,
                                 &HalvoColors::textSecondary, QSize(18, 18), this));
    // The space at the end of the reply text matters: lead() joins the name directly to it.
    _lead = new TextLabel(kind == Kind::reply ? QStringLiteral("Replying to ") : QStringLiteral("Editing message"),
                          TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    row->addWidget(_lead);
    _who = new TextLabel(QString(), TextStyle::bodySmall, &HalvoColors::accent, this);
    _who->setWeight(600);
    // The label exists for both kinds, so setMessage can fill it without asking; for an edit it
    // stays hidden and lead() leaves it out.
    _who->setVisible(kind == Kind::reply);
    row->addWidget(_who);
    _preview = new ElidedLabel(QString(), TextStyle::bodySmall, &HalvoColors::textMuted, this);
    row->addWidget(_preview, 1);
    auto* close = new IconButton(QStringLiteral("close"), 14, &HalvoColors::textSecondary, QSize(24, 24),
                                 kind == Kind::reply ? QStringLiteral("Cancel reply") : QStringLiteral("Cancel edit"), this);
    connect(close, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    _close = close;
    row->addWidget(close);
}

void ComposerBanner::setMessage(const Message& message)
{
    _who->setText(shownAuthorName(message));
    // Line breaks and runs of spaces become single spaces, so a message of several lines fits the
    // banner's one line.
    _preview->setText(shownTextOf(message.content).simplified());
}

// What a screen reader hears first with the composer's field: "Replying to Ann" for a reply,
// "Editing message" for an edit.
QString ComposerBanner::lead() const { return _lead->text() + (_kind == Kind::reply ? _who->text() : QString()); }

QString ComposerBanner::preview() const { return _preview->text(); }

void ComposerBanner::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(16, 2, -16, 0), 8, 8);
}

} // namespace ostrim::detail
