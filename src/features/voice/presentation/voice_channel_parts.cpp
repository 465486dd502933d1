/*
 * Draws and wires the small widgets of a voice channel: control buttons, a level bar, chips, key
 * hints, a person's tile and that person's menu. Setters store the new state and ask for a
 * repaint, and the paint handlers look up palette colours at that moment. A tile turns its info
 * into a name, chips and an avatar, and asks for a menu by signal without opening one. The menu in
 * turn passes volume and mute choices to the callbacks it was given and applies neither itself.
 */
#include "features/voice/presentation/voice_channel_parts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

#include "core/theme/icons.h"
#include "features/voice/presentation/thin_slider.h"
#include "shared/utils/identity.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/tween.h"

namespace ostrim::detail {

namespace {

// Not a palette colour, so it is the same in all themes.
const QColor kOrange(0xFF, 0x98, 0x00);

} // namespace

// ---- VoiceControlButton ----

VoiceControlButton::VoiceControlButton(const QString& glyph, const QString& label, bool active, ColorSlot activeColor,
                                       QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _active(active), _activeColor(activeColor), _activeTween(new Tween(this, active, 150))
{
    // The active flag and the tween already hold the given state, so the set() below finds no
    // change and the button appears without an animation.
    setFixedSize(48, 48);
    set(glyph, label, active);
}

void VoiceControlButton::set(const QString& glyph, const QString& label, bool active)
{
    _glyph = glyph;
    _label = label;
    // Setting the same state again, for instance with a new label, must not restart the animation.
    if (active != _active) {
        _active = active;
        _activeTween->animateTo(active ? 1 : 0);
    }
    setToolTip(detail::plainToolTip(label));
    setAccessibleName(label);
    update();
}

// Blends from the plain surface to the active colour as the tween runs, then lightens the result
// by up to 15 % white with the hover level. A null active slot falls back to the danger colour.
QColor VoiceControlButton::fill() const
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    const QColor on = _activeColor ? c.*_activeColor : c.danger;
    const QColor base = mix(c.surfaceHigh, on, _activeTween->value());
    return mix(base, Qt::white, 0.15 * hoverLevel());
}

void VoiceControlButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill());
    p.drawEllipse(QRectF(rect()));
    const HalvoColors& c = HalvoColorsContext::colors(this);
    {
        paintFocusMark(p, QRectF(rect()), height() / 2.0, focusMarkColor(c, fill(), c.background));
    }
    // White on a filled control; on the plain surface the light theme needs its text colour.
    const QColor glyph = mix(c.textPrimary, Qt::white, _activeTween->value());
    // 13 px on both sides of the 22 px glyph fill the 48 px button, so these numbers change
    // together with the fixed size.
    Icons::paint(p, QRectF(13, 13, 22, 22), _glyph, glyph);
}

// ---- OverlayGlyphButton ----

OverlayGlyphButton::OverlayGlyphButton(const QString& glyph, int glyphSize, QColor color, bool boxed, const QString& tip,
                         QWidget* parent)
    : Pressable(QAccessible::PushButton, parent), _size(glyphSize), _color(color), _boxed(boxed)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The padding is 6 px a side with a box and 4 px without. A boxed glyph of 26 gives a 38 px
    // button, and paintEvent gets the same inset back as (38 − 26) / 2 = 6.
    setFixedSize(glyphSize + (boxed ? 12 : 8), glyphSize + (boxed ? 12 : 8));
    setGlyph(glyph, tip);
}

void OverlayGlyphButton::setGlyph(const QString& glyph, const QString& tip)
{
    _glyph = glyph;
    setToolTip(detail::plainToolTip(tip));
    setAccessibleName(tip);
    update();
}

void OverlayGlyphButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_boxed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 138));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const qreal inset = (width() - _size) / 2.0;
    Icons::paint(p, QRectF(inset, inset, _size, _size), _glyph, underMouse() ? _color.lighter(120) : _color);
    {
        // Over a picture of any colour: white on the dark box.
        paintFocusMark(p, QRectF(rect()), 6, Qt::white);
    }
}

// ---- MiniLevelBar ----

MiniLevelBar::MiniLevelBar(QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(4);
    setMinimumWidth(60);
}

// Speech levels are mostly low, so the level is tripled and then lifted onto 0.2 to 1.0, which
// keeps a faint sound visible. A level of 0.1 gives 0.3 × 0.8 + 0.2 = 0.44, and anything from a
// third upwards fills the bar.
double MiniLevelBar::barValue(double level)
{
    // Written as a negation so that NaN, which fails any comparison, also counts as silence.
    if (!(level > 0.001)) {
        return 0.0;
    }
    return std::min(level * 3, 1.0) * 0.8 + 0.2;
}

void MiniLevelBar::setLevel(double level)
{
    const double v = barValue(level);
    // Levels that end in the same bar, such as two below the threshold or two above a third, cost
    // no repaint.
    if (v != _value) {
        _value = v;
        update();
    }
}

QColor MiniLevelBar::fillColor() const
{
    // The limit applies to the scaled value: 0.7 is passed at a raw level of about 0.21, not 0.7.
    return _value > 0.7 ? kOrange : HalvoColorsContext::colors(this).statusOnline;
}

void MiniLevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoColorsContext::colors(this).background);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    if (_value > 0) {
        p.setBrush(fillColor());
        p.drawRoundedRect(QRectF(0, 0, width() * _value, height()), 3, 3);
    }
}

// ---- StatusChip ----

StatusChip::StatusChip(const QString& glyph, const QString& label, QColor color, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _label(label), _color(color)
{
    setAccessibleName(label);
}

QSize StatusChip::sizeHint() const
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    // The 12 px glyph and a gap of 3 put the text at x = 15, where paintEvent draws it. Both
    // methods must use the same font, or the label is cut off or leaves a gap.
    return QSize(12 + 3 + QFontMetrics(f).horizontalAdvance(_label) + 2, 14);
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, QRectF(0, 1, 12, 12), _glyph, _color);
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(_color);
    p.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// ---- VoiceKeyHint ----

VoiceKeyHint::VoiceKeyHint(const QString& keys, const QString& action, QWidget* parent)
    : QWidget(parent), _keys(keys), _action(action)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {
QFont keyFont()
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(9);
    f.setWeight(QFont::DemiBold);
    return f;
}
QFont actionFont()
{
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setPixelSize(10);
    return f;
}
} // namespace

QSize VoiceKeyHint::sizeHint() const
{
    // The key cap is the text plus 5 px on both sides. paintEvent repeats this sum, so the two
    // must change together. Keys 20 wide and an action 40 wide give a cap of 30 and a total width
    // of 30 + 5 + 40 + 2 = 77.
    const int cap = QFontMetrics(keyFont()).horizontalAdvance(_keys) + 10;
    return QSize(cap + 5 + QFontMetrics(actionFont()).horizontalAdvance(_action) + 2, 18);
}

void VoiceKeyHint::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cap = QFontMetrics(keyFont()).horizontalAdvance(_keys) + 10;
    // The half-pixel offsets centre the 1 px outline on whole pixels; on whole coordinates
    // antialiasing would smear it over two.
    const QRectF capRect(0.5, 1.5, cap - 1, height() - 3);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.background);
    p.drawRoundedRect(capRect, 4, 4);
    p.setFont(keyFont());
    p.setPen(c.textSecondary);
    p.drawText(capRect, Qt::AlignCenter, _keys);
    p.setFont(actionFont());
    p.setPen(c.textMuted);
    p.drawText(QRectF(cap + 5, 0, width() - cap - 5, height()), Qt::AlignVCenter | Qt::AlignLeft, _action);
}

// ---- VoiceUserTile ----

VoiceUserTile::VoiceUserTile(const VoiceUserInfo& info, int longPressMs, QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The left margin keeps the texts clear of the avatar, which is painted rather than laid out:
    // it spans x = 12 to 48, leaving a gap of 12.
    row->setContentsMargins(60, 6, 12, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    _name = new ElidedLabel(QString(), TextStyle::bodyMedium, &HalvoColors::textPrimary, this);
    texts->addStretch(1);
    texts->addWidget(_name);
    _chips = new QWidget(this);
    auto* chips = new QHBoxLayout(_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    texts->addWidget(_chips);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    _longPress.setSingleShot(true);
    _longPress.setInterval(longPressMs);
    connect(&_longPress, &QTimer::timeout, this, [this] {
        // Checked when the timer fires as well as on the press, since setInfo may have run in
        // between.
        if (!_info.own) {
            Q_EMIT menuRequested(mapToGlobal(QPoint(0, 0)));
        }
    });
    _info.userId = QStringLiteral("\n"); // differs from any real one, so the first set applies
    // The keys open the person's menu where the right click would (none on the own row).
    const auto menu = [this] {
        if (!_info.own) {
            Q_EMIT menuRequested(mapToGlobal(QPoint(60, height() / 2)));
        }
    };
    KeyboardList::markRow(this, {.role = QAccessible::ListItem, .activate = menu, .menu = menu});
    setInfo(info);
}

// Applies a person's new state, doing nothing when it equals the shown one. Chips are rebuilt just
// when one of their flags differs, so a change of speaking alone costs a repaint and not a new set
// of widgets.
void VoiceUserTile::setInfo(const VoiceUserInfo& info)
{
    if (info == _info) {
        return;
    }
    // Compared before _info is overwritten. The placeholder id forces a rebuild on the first call
    // even if no flag is set, because rebuildChips is also what hides the empty chip row.
    const bool chipsChanged = info.muted != _info.muted || info.deafened != _info.deafened ||
                              info.streaming != _info.streaming || info.locallyMuted != _info.locallyMuted ||
                              _info.userId == QLatin1String("\n");
    _info = info;
    _name->setText(info.name);
    if (chipsChanged) {
        rebuildChips();
    }
    // The chips are heard with the name, as they are seen beside it.
    QStringList said{info.name};
    // Read after the rebuild, as the labels come from the chip widgets themselves. A muted person
    // who shares is announced as the name followed by "Muted, Sharing".
    said << chipLabels();
    setAccessibleName(said.join(QStringLiteral(", ")));
    update();
}

QStringList VoiceUserTile::chipLabels() const
{
    QStringList labels;
    for (auto* chip : _chips->findChildren<StatusChip*>()) {
        labels << chip->label();
    }
    return labels;
}

void VoiceUserTile::rebuildChips()
{
    for (auto* chip : _chips->findChildren<StatusChip*>()) {
        // Deleted at once and not with deleteLater, because setInfo collects the labels from the
        // children right afterwards and would still find the old chips.
        delete chip;
    }
    const HalvoColors& c = HalvoColorsContext::colors(this);
    auto* layout = static_cast<QHBoxLayout*>(_chips->layout());
    // Deleting the chips takes their layout items along, but the stretch from the previous call
    // remains and would push the new chips to the right. takeAt hands over ownership, so the item
    // is deleted here.
    while (layout->count() > 0) {
        delete layout->takeAt(0);
    }
    if (_info.muted) {
        layout->addWidget(new StatusChip(QStringLiteral("mic_off"), QStringLiteral("Muted"), c.danger, _chips));
    }
    if (_info.deafened) {
        layout->addWidget(new StatusChip(QStringLiteral("headset_off"), QStringLiteral("Deafened"), c.danger, _chips));
    }
    if (_info.streaming) {
        layout->addWidget(new StatusChip(QStringLiteral("screen_share"), QStringLiteral("Sharing"), c.accent, _chips));
    }
    if (_info.locallyMuted) {
        layout->addWidget(new StatusChip(QStringLiteral("volume_off"), QStringLiteral("Locally Muted"), kOrange, _chips));
    }
    layout->addStretch(1);
    // Hidden, the row takes no space and the stretches centre the name vertically.
    _chips->setVisible(_info.muted || _info.deafened || _info.streaming || _info.locallyMuted);
}

QString VoiceUserTile::shownInitials() const { return initialsOf(_info.name); }

void VoiceUserTile::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The avatar has a radius of 18 and starts at x = 12; the row's left margin in the constructor
    // relies on this.
    const QPointF centre(12 + 18, height() / 2.0);
    if (_info.speaking) {
        // The glow: statusOnline at 40 %, blurred 6 and spread 1 beyond the ring.
        for (int i = 6; i >= 1; --i) {
            QColor glow = c.statusOnline;
            // Six discs are stacked from the largest, radius 25, down to 20, and their alphas add
            // up towards the ring. The outermost has 0.4 × (1 − 6/7) / 2.5, about 0.02, and the
            // innermost about 0.14. With a radius of 25 the glow still fits the 52 px tile.
            glow.setAlphaF(0.4 * (1.0 - i / 7.0) / 2.5);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(centre, 18 + 1 + i, 18 + 1 + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceHigh);
    // Drawn after the glow so that it covers the part of the discs behind the avatar.
    p.drawEllipse(centre, 18, 18);
    const qreal ring = _info.speaking ? 3 : 2;
    p.setPen(QPen(_info.speaking ? c.statusOnline : c.border, ring));
    p.setBrush(Qt::NoBrush);
    // The pen straddles its path, so half its width is taken off the radius: 16.5 + 1.5 and 17 + 1
    // both end at 18, and the avatar does not grow when the person speaks.
    p.drawEllipse(centre, 18 - ring / 2, 18 - ring / 2);
    QFont f = AppTypography::font(TextStyle::titleSmall);
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.textPrimary);
    p.drawText(QRectF(centre.x() - 18, centre.y() - 18, 36, 36), Qt::AlignCenter, shownInitials());
    if (KeyboardList::showsFocusMark(this)) {
        paintFocusMark(p, QRectF(rect()).adjusted(4, 1, -4, -1), 6, focusMarkColor(c, QColor(Qt::transparent), c.background));
    }
}

void VoiceUserTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !_info.own) {
        _longPress.start();
    }
    QWidget::mousePressEvent(event);
}

void VoiceUserTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A release before the interval is over cancels the long press, so a short click opens no
    // menu.
    _longPress.stop();
    QWidget::mouseReleaseEvent(event);
}

void VoiceUserTile::contextMenuEvent(QContextMenuEvent* event)
{
    if (!_info.own) {
        Q_EMIT menuRequested(event->globalPos());
    }
    // Accepted on the own row too, so that the right click does not travel on to a parent and open
    // something there.
    event->accept();
}

// ---- VolumeSliderItem ----

VolumeSliderItem::VolumeSliderItem(double volume, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), _value(volume), _onChanged(std::move(onChanged))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 14, 4);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new GlyphView(QStringLiteral("volume_up"), 14, &HalvoColors::textSecondary, QSize(16, 16)));
    _text = new TextLabel(TextStyle::labelMedium, &HalvoColors::textSecondary);
    _text->setStyleSheet(QString());
    line->addWidget(_text, 1);
    column->addLayout(line);
    // The range runs to 2.0, so full volume, 100 %, sits in the middle and the right half
    // amplifies. The text label exists before the slider because the callback writes to it.
    _slider = new ThinSlider(0.0, 2.0, volume, [this](double v) {
        _value = v;
        _text->setText(text());
        if (_onChanged) {
            _onChanged(v);
        }
    });
    column->addWidget(_slider);
    // The slider does not report its starting value, so the first text is set by hand.
    _text->setText(text());
    setMinimumWidth(220);
}

QString VolumeSliderItem::text() const
{
    // Rounded to whole percent: slider position 628 is a volume of 1.256 and reads 126%.
    return QStringLiteral("Volume: ") + QString::number(std::lround(_value * 100)) + QLatin1Char('%');
}

// ---- VoiceUserMenu ----

namespace {

// A menu line that is a widget of its own (the name, the slider, the divider).
QWidgetAction* widgetAction(QMenu* menu, QWidget* widget)
{
    // The menu owns the action, and the action takes ownership of the widget, so the lines are
    // freed with the menu.
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(widget);
    menu->addAction(action);
    return action;
}

// "Mute User" / "Unmute User": a 48 px line with its glyph, lit while hovered.
class MenuRow : public QWidget {
public:
    MenuRow(const QString& glyph, ColorSlot glyphColor, const QString& label, std::function<void()> onChosen)
        : _glyph(glyph), _glyphColor(glyphColor), _label(label), _onChosen(std::move(onChosen))
    {
        setFixedHeight(48);
        setMinimumWidth(220);
        // Asks Qt for a repaint when the pointer enters or leaves; without it the highlight, which
        // paintEvent takes from underMouse(), would lag behind.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
    }
    QString label() const { return _label; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.fillRect(rect(), c.hoverOverlay);
        }
        Icons::paint(p, QRectF(14, (height() - 18) / 2.0, 18, 18), _glyph, c.*_glyphColor);
        p.setFont(AppTypography::font(TextStyle::bodyMedium));
        p.setPen(c.textPrimary);
        // The text starts after a margin of 14, the 18 px glyph and a gap of 12; the 58 taken off
        // the width leaves 14 free at the right.
        p.drawText(QRectF(44, 0, width() - 58, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the row before letting go cancels the choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onChosen();
        }
    }

private:
    QString _glyph;
    ColorSlot _glyphColor;
    QString _label;
    std::function<void()> _onChosen;
};

class MenuDivider : public QWidget {
public:
    MenuDivider() { setFixedHeight(16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() / 2.0, width(), 1), HalvoColorsContext::colors(this).border);
    }
};

} // namespace

VoiceUserMenu::VoiceUserMenu(const QString& name, double volume, bool locallyMuted, std::function<void(double)> onVolume,
                             std::function<void()> onToggleMute, QWidget* parent)
    : QMenu(parent)
{
    // The window itself stays see-through and frameless, so the corners outside the rounded panel
    // that paintEvent draws show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: none; padding: 4px 0; }"));
    auto* title = new TextLabel(name, TextStyle::bodyMedium, &HalvoColors::textPrimary);
    title->setWeight(700);
    title->setContentsMargins(14, 12, 14, 4);
    // The name is a heading, and disabling its action keeps it from being chosen.
    widgetAction(this, title)->setEnabled(false);
    widgetAction(this, new MenuDivider);
    _volume = new VolumeSliderItem(volume, std::move(onVolume));
    widgetAction(this, _volume);
    _onToggleMute = std::move(onToggleMute);
    // The glyph and its colour show the present state while the text names what a click will do.
    // Both are fixed when the menu is built; choosing the row closes the menu, so they need no
    // update.
    auto* mute = new MenuRow(locallyMuted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"),
                             locallyMuted ? &HalvoColors::danger : &HalvoColors::textSecondary,
                             locallyMuted ? QStringLiteral("Unmute User") : QStringLiteral("Mute User"),
                             [this] { chooseMute(); });
    _muteLabel = mute->label();
    _mute = widgetAction(this, mute);
}

void VoiceUserMenu::chooseMute()
{
    // The row handles the click itself and does not trigger the menu's action, so the menu has to
    // be closed here. It closes before the callback runs, and without a callback that is all that
    // happens.
    close();
    if (_onToggleMute) {
        _onToggleMute();
    }
}

void VoiceUserMenu::paintEvent(QPaintEvent* event)
{
    {
        const HalvoColors& c = HalvoColorsContext::colors(parentWidget());
        // The inner block ends this painter before QMenu::paintEvent opens its own, as a widget
        // can have just one active painter. The panel goes first so that the menu's own painting
        // lies on top.
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), c.surfaceRaised, c.border, 8);
    }
    QMenu::paintEvent(event);
}

} // namespace ostrim::detail
