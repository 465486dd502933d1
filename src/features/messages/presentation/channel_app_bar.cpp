/*
 * Lays out the strip above a channel and paints its background and bottom line. Clicks leave
 * through the two callbacks given to the constructor, while the channel and the state of the
 * members pane come in through the setters; the bar itself decides nothing about search or the
 * pane. Colours are looked up at each paint, so a repaint is enough to follow a theme change.
 */
#include "features/messages/presentation/channel_app_bar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/pressable.h"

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
    void setLit(bool lit)
    {
        // setChecked() does not emit clicked(), so showing the pane's state here never calls the
        // toggle callback back.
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
        // Drawn before the glyph so that it lies behind it, and faded by the hover level.
        if (hoverLevel() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlphaScaled(c.hoverOverlay, hoverLevel()));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
        }
        // 6 px off each side of the 32 px button leaves a 20 px glyph, the size given to the
        // search icon too.
        Icons::paint(p, QRectF(rect()).adjusted(6, 6, -6, -6), QStringLiteral("people"),
                     isChecked() ? c.accent : c.textSecondary);
    }
};

} // namespace

ChannelAppBar::ChannelAppBar(std::function<void()> onSearch, std::function<void()> onToggleMembers, QWidget* parent)
    : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the line that paintEvent() draws: of the 40
    // px, they get the upper 39.
    row->setContentsMargins(16, 0, 8, 1);
    row->setSpacing(8);
    _icon = new GlyphView(QStringLiteral("tag"), 20, &HalvoColors::textMuted, QSize(22, 22), this);
    row->addWidget(_icon);
    _name = new ElidedLabel(QString(), TextStyle::titleMedium, nullptr, this);
    // The only stretch in the row: the name takes the width left over, which holds both buttons at
    // the right edge.
    row->addWidget(_name, 1);
    auto* search = new IconButton(QStringLiteral("search"), 20, &HalvoColors::textSecondary, QSize(32, 32),
                                  QStringLiteral("Search messages"), this);
    // Both callbacks are called without a test for emptiness, so the caller has to pass real
    // functions.
    connect(search, &QAbstractButton::clicked, this, [onSearch] { onSearch(); });
    _search = search;
    row->addWidget(search);
    auto* members = new MembersToggle(this);
    connect(members, &QAbstractButton::clicked, this, [onToggleMembers] { onToggleMembers(); });
    _members = members;
    row->addWidget(members);
}

void ChannelAppBar::setChannel(const QString& glyph, const QString& name)
{
    // Channels that share a glyph keep the same view, and only the name changes.
    if (_icon->glyph() != glyph) {
        auto* icon = new GlyphView(glyph, 20, &HalvoColors::textMuted, QSize(22, 22), this);
        layout()->replaceWidget(_icon, icon);
        delete _icon;
        _icon = icon;
    }
    _name->setText(name);
}

void ChannelAppBar::setMembersAvailable(bool available) { _members->setVisible(available); }

QString ChannelAppBar::name() const { return _name->text(); }

QString ChannelAppBar::glyph() const { return _icon->glyph(); }

void ChannelAppBar::setMembersVisible(bool visible)
{
    // membersShown() follows this call alone: a click flips the button's checked state but not
    // this field, until the owner reports the pane's state here.
    _membersShown = visible;
    // The cast holds because the constructor puts nothing but a MembersToggle in _members; the
    // header knows it as a plain QWidget since the class is local to this file.
    static_cast<MembersToggle*>(_members)->setLit(visible);
}

void ChannelAppBar::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), c.background);
    // Painted after the background, which would otherwise cover it.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

} // namespace ostrim::detail
