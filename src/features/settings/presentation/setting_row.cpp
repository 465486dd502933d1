/*
 * Provides the building blocks of a settings page: a row with icon, texts and an optional control,
 * a titled card that stacks such rows, a page heading, and a small text button. A row takes its
 * options once, at construction, and builds only the parts they ask for; afterwards just its
 * description and hover state change. Hovering reveals the row's reset button and, on a tappable
 * row, a highlight. Taps are reported through callbacks, and a click on the text button does not
 * reach the row beneath it.
 */
#include "features/settings/presentation/setting_row.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_style.h"

namespace ostrim {

namespace detail {

QuietAction::QuietAction(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _label(label), _onTap(std::move(onTap)), _hover(new Hover(this))
{
    repaintOnThemeChange(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool QuietAction::isHovered() const { return _hover->hovered(); }

QSize QuietAction::sizeHint() const
{
    const QFontMetrics m(AppTypography::font(TextStyle::labelSmall));
    // With the fixed size policy this is the exact size: a label 40 px wide in a font 14 px high
    // gives 42 by 16. Underlining on hover does not widen the text, so the size need not change.
    return QSize(m.horizontalAdvance(_label) + 2, m.height() + 2);
}

void QuietAction::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    QFont f = AppTypography::font(TextStyle::labelSmall);
    f.setUnderline(isHovered());
    p.setFont(f);
    p.setPen(isHovered() ? c.textPrimary : c.textSecondary);
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

// The event is never handed to QWidget, whose handler would ignore it and let it travel up to the
// row, running the row's onTap as well. Releasing outside the label cancels the tap.
void QuietAction::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        _onTap();
    }
}

} // namespace detail

SettingRow::SettingRow(SettingRowOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options))
{
    detail::repaintOnThemeChange(this);
    setAttribute(Qt::WA_Hover);
    setCursor(_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const detail::ColorSlot tone = _options.danger ? &HalvoColors::danger : &HalvoColors::textSecondary;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    _icon = new detail::GlyphView(_options.icon, 18, tone, QSize(20, 20), this);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    _label = new detail::TextLabel(_options.label, TextStyle::bodyMedium,
                                   _options.danger ? &HalvoColors::danger : &HalvoColors::textPrimary, this);
    _label->setWeight(500);
    _description = new detail::TextLabel(_options.description, TextStyle::bodySmall, &HalvoColors::textSecondary, this);
    _description->setWordWrap(true);
    _description->setVisible(!_options.description.isEmpty());
    texts->addWidget(_label);
    texts->addWidget(_description);
    row->addLayout(texts, 1);
    // Decided once: a row built unmodified or without a handler has no reset button at all, and
    // _reset stays null for refresh() and showsReset().
    if (_options.modified && _options.onReset) {
        _reset = new detail::QuietAction(QStringLiteral("Reset"), _options.onReset, this);
        row->addWidget(_reset, 0, Qt::AlignVCenter);
    }
    if (_options.trailing) {
        // The row becomes the parent and so deletes the control with itself. A trailing control
        // also takes the chevron's place, even when the row can be tapped.
        _options.trailing->setParent(this);
        row->addWidget(_options.trailing, 0, Qt::AlignVCenter);
    } else if (_options.onTap) {
        _chevron = new detail::GlyphView(QStringLiteral("chevron_right_rounded"), 20, &HalvoColors::textSecondary,
                                         QSize(20, 20), this);
        row->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
    // Hides the reset button until the pointer enters.
    refresh();
}

void SettingRow::setDescription(const QString& description)
{
    _options.description = description;
    _description->setText(description);
    // An empty description is hidden rather than left blank, so the label is centred in the row
    // without a gap below it.
    _description->setVisible(!description.isEmpty());
}

QString SettingRow::description() const { return _options.description; }

// isVisibleTo() looks no further up than the row, so the answer is right even while the window
// itself is not shown.
bool SettingRow::showsReset() const { return _reset && _reset->isVisibleTo(this); }

QColor SettingRow::labelColor() const { return _label->shownColor(); }

void SettingRow::refresh()
{
    if (_reset) {
        // A hidden button takes no room in the layout, so the texts get its width back when the
        // pointer leaves.
        _reset->setVisible(_hovering);
    }
    update();
}

void SettingRow::enterEvent(QEnterEvent* event)
{
    _hovering = true;
    refresh();
    QWidget::enterEvent(event);
}

// Qt sends no leave event when the pointer moves from the row onto one of its children, so the
// reset button stays visible while the user reaches for it.
void SettingRow::leaveEvent(QEvent* event)
{
    _hovering = false;
    refresh();
    QWidget::leaveEvent(event);
}

void SettingRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _options.onTap) {
        _options.onTap();
        // Returning here keeps the event accepted. Any other release goes to QWidget, which passes
        // it on to the parent.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SettingRow::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    if (_hovering && _options.onTap) {
        p.fillRect(rect(), c.surfaceHigh);
    }
    // Painted after the highlight, so the 2 px stripe marking a changed setting stays visible on
    // hover.
    if (_options.modified) {
        p.fillRect(QRect(0, 0, 2, height()), c.accent);
    }
}

namespace {

// The card under a group's heading: surface, rounded, with its outline drawn over the rows
// so that nothing they paint covers the edge.
class GroupCard : public QWidget {
public:
    explicit GroupCard(QWidget* parent) : QWidget(parent), _outline(new Outline(this))
    {
        detail::repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(HalvoColorsContext::colors(this).surface);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    void resizeEvent(QResizeEvent*) override
    {
        _outline->setGeometry(rect());
        // The outline is created before the rows, so they would be stacked above it. The first
        // resize comes once the constructor of the group has added them, and raising it here puts
        // it back on top.
        _outline->raise();
    }

private:
    class Outline : public QWidget {
    public:
        explicit Outline(QWidget* parent) : QWidget(parent)
        {
            // The outline covers the whole card; without this it would take every click and hover
            // meant for the rows.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            detail::repaintOnThemeChange(this);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(HalvoColorsContext::colors(this).border, 1));
            p.setBrush(Qt::NoBrush);
            // A 1 px pen is centred on its path, so half a pixel of inset puts the line exactly on
            // the edge pixels: on a card 100 px wide the path runs from 0.5 to 99.5 and the stroke
            // fills 0 to 100.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
    };
    Outline* _outline;
};

} // namespace

SettingsGroup::SettingsGroup(const QString& title, const QList<QWidget*>& children, std::function<void()> onRestore,
                             QWidget* parent)
    : QWidget(parent), _title(title)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(2, 0, 2, 0);
    heading->addWidget(new detail::TextLabel(title.toUpper(), TextStyle::labelSmall, &HalvoColors::textSecondary, this));
    heading->addStretch(1);
    // An empty function means the group has nothing to restore, and the heading gets no button.
    if (onRestore) {
        _restore = new detail::QuietAction(QStringLiteral("Restore defaults"), std::move(onRestore), this);
        heading->addWidget(_restore);
    }
    column->addLayout(heading);
    auto* card = new GroupCard(this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < children.size(); ++i) {
        // Dividers go between rows only: three rows get two, one row or an empty list gets none.
        if (i > 0) {
            rows->addWidget(new detail::Divider(Qt::Horizontal, card));
            ++_dividers;
        }
        // Adding a row to the card's layout makes the card its parent, so the group deletes the
        // rows with itself.
        rows->addWidget(children[i]);
    }
    column->addWidget(card);
}

SectionHeader::SectionHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new detail::TextLabel(title, TextStyle::titleLarge, &HalvoColors::textPrimary, this));
    auto* sub = new detail::TextLabel(subtitle, TextStyle::bodyMedium, &HalvoColors::textSecondary, this);
    // Lets a long subtitle break into lines instead of forcing the page to its full width.
    sub->setWordWrap(true);
    column->addWidget(sub);
}

} // namespace ostrim
