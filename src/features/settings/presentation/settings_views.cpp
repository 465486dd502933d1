/*
 * Builds the small widgets a settings page is made of: text-like actions, rows, titled cards of
 * rows, and a section heading. A row gets its look from its options when it is built; later calls
 * change only its description and its modified mark, and hovering decides whether Reset shows. A
 * group stacks finished rows in one card and offers a restore action while it has a callback for
 * it. Colours are looked up again at each paint in the paint handlers here, so a repaint is enough
 * to pick up another palette.
 */
#include "features/settings/presentation/settings_views.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_parts.h"

namespace ostrim {

namespace {

// Paints the group's card: surface, border, rounded corners.
class GroupCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        // The half-pixel inset puts the 1px pen on pixel centres, so the border stays sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

QuietAction::QuietAction(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), _onTap(std::move(onTap))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Takes no keyboard focus, so the action is no stop in the Tab chain.
    setFocusPolicy(Qt::NoFocus);
    setFont(AppTypography::font(TextStyle::labelSmall));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onTap) {
            _onTap();
        }
    });
}

QSize QuietAction::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2, fm.height() + 2};
}

void QuietAction::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    QFont f = font();
    // The underline is set on a copy of the font at paint time, so hovering leaves the widget's
    // own font, and with it the size hint, unchanged.
    f.setUnderline(_hovering);
    p.setFont(f);
    p.setPen(_hovering ? c.textPrimary : c.textSecondary);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void QuietAction::enterEvent(QEnterEvent* event)
{
    _hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QuietAction::leaveEvent(QEvent* event)
{
    _hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

SettingRow::SettingRow(const QString& icon, const QString& label, SettingRowOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 14, 8);
    row->setSpacing(12);
    detail::ColorSlot accentOfRow = _options.danger ? &HalvoColors::danger : &HalvoColors::textSecondary;
    _icon = new detail::GlyphView(icon, 20, accentOfRow, QSize(24, 24));
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    _label = new detail::TextLabel(label, TextStyle::bodyMedium, _options.danger ? &HalvoColors::danger : &HalvoColors::textPrimary);
    _description = new detail::TextLabel(TextStyle::bodySmall, &HalvoColors::textSecondary);
    _description->setWordWrap(true);
    texts->addWidget(_label);
    texts->addWidget(_description);
    row->addLayout(texts, 1);

    _reset = new QuietAction(QStringLiteral("Reset"), [this] {
        // The callback is copied before the call: a reset can lead back to setModified, which
        // replaces the stored function while it would still be running.
        if (auto reset = _options.onReset) {
            reset();
        }
    });
    row->addWidget(_reset, 0, Qt::AlignVCenter);
    // A trailing control takes the place of the chevron. A row with both a control and onTap still
    // gets the hand cursor, the hover fill and the click.
    if (_options.trailing) {
        setControlLabel(_options.trailing, label);
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
    } else if (_options.onTap) {
        _chevron = new detail::GlyphView(QStringLiteral("chevron_right_rounded"), 20, &HalvoColors::textMuted, QSize(24, 24));
        row->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
    if (_options.onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    // Comes after the layouts are attached to this widget, because showing a label that has no
    // parent yet would open it as a window.
    setDescription(_options.description);
    refreshReset();
}

void SettingRow::setModified(bool modified, std::function<void()> onReset)
{
    _options.modified = modified;
    _options.onReset = std::move(onReset);
    refreshReset();
    update();
}

void SettingRow::setDescription(const std::optional<QString>& description)
{
    _options.description = description;
    _description->setText(description.value_or(QString()));
    // Visibility follows whether there is a value, not whether it has text: an empty string keeps
    // the line in the layout, nullopt removes it.
    _description->setVisible(description.has_value());
}

void SettingRow::refreshReset()
{
    // Reset needs all three: a modified value, something to call, and the pointer over the row.
    // Whatever changes one of them has to call this again.
    _reset->setVisible(_options.modified && _options.onReset && _hovering);
}

QColor SettingRow::backgroundColor() const
{
    return _hovering && _options.onTap ? HalvoColorsContext::colors(this).surfaceHigh : QColor(Qt::transparent);
}

void SettingRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    // Drawn after the background, so the 2px accent bar stays visible on a hovered row.
    if (_options.modified) {
        p.fillRect(QRect(0, 0, 2, height()), c.accent);
    }
}

void SettingRow::enterEvent(QEnterEvent* event)
{
    _hovering = true;
    refreshReset();
    update();
    QWidget::enterEvent(event);
}

void SettingRow::leaveEvent(QEvent* event)
{
    _hovering = false;
    refreshReset();
    update();
    QWidget::leaveEvent(event);
}

void SettingRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the row does not count, so dragging off it cancels the click. Nothing of
    // the row is used after the callback, which may rebuild the page.
    if (event->button() == Qt::LeftButton && _options.onTap && rect().contains(event->position().toPoint())) {
        _options.onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

SettingsGroup::SettingsGroup(const QString& title, QList<QWidget*> children, std::function<void()> onRestore, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 4, 0);
    _heading = new detail::TextLabel(title.toUpper(), TextStyle::labelSmall, &HalvoColors::textSecondary);
    _heading->setWeight(600);
    heading->addWidget(_heading);
    heading->addStretch(1);
    _restore = new QuietAction(QStringLiteral("Restore defaults"), [this] {
        // A copy: restoring redraws the group, which may replace the action.
        if (auto restore = _onRestore) {
            restore();
        }
    });
    heading->addWidget(_restore);
    column->addLayout(heading);

    _card = new GroupCard;
    auto* stack = new QVBoxLayout(_card);
    // The 1px margin keeps the rows from painting over the card's border.
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(0);
    for (int i = 0; i < children.size(); ++i) {
        // Dividers go between rows only: three children give two, one child gives none.
        if (i > 0) {
            stack->addWidget(new detail::Divider);
            ++_dividers;
        }
        stack->addWidget(children.at(i));
    }
    column->addWidget(_card);
    setOnRestore(std::move(onRestore));
}

void SettingsGroup::setOnRestore(std::function<void()> onRestore)
{
    _onRestore = std::move(onRestore);
    _restore->setVisible(static_cast<bool>(_onRestore));
}

bool SettingsGroup::offersRestore() const
{
    // Asks for the explicit hidden flag, since isVisible would also be false while the page itself
    // is not on screen yet.
    return !_restore->isHidden();
}

QString SettingsGroup::headingText() const
{
    return _heading->text();
}

SectionHeader::SectionHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(4);
    column->addWidget(new detail::TextLabel(title, TextStyle::headlineSmall));
    auto* sub = new detail::TextLabel(subtitle, TextStyle::bodyMedium, &HalvoColors::textSecondary);
    sub->setWordWrap(true);
    column->addWidget(sub);
}

} // namespace ostrim
