/*
 * Builds a popup for one person from custom widgets wrapped in QWidgetActions: a name, a divider,
 * a volume slider and a mute line. Slider moves go straight to the volume callback and leave the
 * menu open, while a click on the mute line runs chooseMute, which closes the menu before calling
 * back. The mute state is read once, in the constructor, so a menu shows the state it was built
 * with. The menu paints its own rounded box and lets QMenu draw over it.
 */
#include "features/voice/presentation/voice_user_menu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/icons.h"
#include "features/voice/presentation/thin_slider.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim::detail {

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
    // The handler stores the value before it asks for text(), which reads _value; the other way
    // round the line would lag one step behind the slider. The range ends at 2.0, shown as 200 %.
    _slider = new ThinSlider(0.0, 2.0, volume, [this](double v) {
        _value = v;
        _text->setText(text());
        if (_onChanged) {
            _onChanged(v);
        }
    });
    column->addWidget(_slider);
    _text->setText(text());
    setMinimumWidth(220);
}

QString VolumeSliderItem::text() const
{
    // Rounds to a whole percent: 1.256 reads "Volume: 126%".
    return QStringLiteral("Volume: ") + QString::number(std::lround(_value * 100)) + QLatin1Char('%');
}

namespace {

// A menu line that is a widget of its own (the name, the slider, the divider).
QWidgetAction* widgetAction(QMenu* menu, QWidget* widget)
{
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the widget and the menu owns the action, so widgets made
    // without a parent are freed with the menu.
    action->setDefaultWidget(widget);
    menu->addAction(action);
    return action;
}

// "Mute User" / "Unmute User": a 48 px line with its glyph, lit while hovered.
class MenuRow : public QWidget {
public:
    // onChosen must hold a callable, as the release handler calls it without a check.
    MenuRow(const QString& glyph, ColorSlot glyphColor, const QString& label, std::function<void()> onChosen)
        : _glyph(glyph), _glyphColor(glyphColor), _label(label), _onChosen(std::move(onChosen))
    {
        setFixedHeight(48);
        setMinimumWidth(220);
        // Hover makes Qt repaint the row when the pointer enters or leaves, so the underMouse()
        // test in paintEvent stays current.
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
        p.drawText(QRectF(44, 0, width() - 58, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the row and released outside chooses nothing.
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
    // Translucent and frameless together let the corners outside the rounded box show what lies
    // behind the menu.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setStyleSheet(QStringLiteral("QMenu { background: transparent; border: none; padding: 4px 0; }"));
    auto* title = new TextLabel(name, TextStyle::bodyMedium, &HalvoColors::textPrimary);
    title->setWeight(700);
    title->setContentsMargins(14, 12, 14, 4);
    // Disabled, as the name is a heading and not a choice.
    widgetAction(this, title)->setEnabled(false);
    widgetAction(this, new MenuDivider);
    _volume = new VolumeSliderItem(volume, std::move(onVolume));
    widgetAction(this, _volume);
    _onToggleMute = std::move(onToggleMute);
    // Glyph, colour and wording switch together: a muted person gets the danger-coloured
    // "volume_off" and "Unmute User".
    auto* mute =
        new MenuRow(locallyMuted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"),
                    locallyMuted ? &HalvoColors::danger : &HalvoColors::textSecondary,
                    locallyMuted ? QStringLiteral("Unmute User") : QStringLiteral("Mute User"), [this] { chooseMute(); });
    _muteLabel = mute->label();
    _mute = widgetAction(this, mute);
}

void VoiceUserMenu::chooseMute()
{
    close();
    if (_onToggleMute) {
        _onToggleMute();
    }
}

void VoiceUserMenu::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QMenu::paintEvent opens its own on the same
        // widget; two active painters on one widget are not allowed. The style sheet's transparent
        // background keeps the box visible under the base drawing.
        const HalvoColors& c = HalvoColorsContext::colors(parentWidget());
        QPainter p(this);
        paintRoundedBox(p, QRectF(rect()), c.surfaceRaised, c.border, 8);
    }
    QMenu::paintEvent(event);
}

} // namespace ostrim::detail
