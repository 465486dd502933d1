/*
 * Supplies the small parts other widgets are built from: themed labels, glyphs and dividers, and
 * helpers that adjust Qt's own line fields and file dialogs. The painted parts look up the palette
 * on every paint, so a theme change needs only a repaint. The text label instead bakes colour and
 * font into its own style sheet, and has to rebuild it when the theme, its parent or one of its
 * settings changes. The elided label measures, draws and answers tooltips with one font, so all
 * three agree on whether the text is cut.
 */
#include "shared/widgets/kit_parts.h"

#include <QFontDatabase>

#include <QChildEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QToolTip>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>

#include "core/theme/icons.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim::detail {

TextLabel::TextLabel(TextStyle style, ColorSlot color, QWidget* parent)
    : QLabel(parent), _style(style), _color(color)
{
    // Markup in the text is shown as typed, not rendered.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    applyStyle();
}

TextLabel::TextLabel(const QString& text, TextStyle style, ColorSlot color, QWidget* parent)
    : TextLabel(style, color, parent)
{
    setText(text);
}

// A weight of 400 leaves the style's own weight alone rather than forcing 400. The label has no
// parent yet; the caller has to place it.
TextLabel* sizedLabel(const QString& text, int pixels, ColorSlot color, int weight)
{
    auto* label = new TextLabel(text, TextStyle::bodySmall, color);
    label->setPixelSize(pixels);
    if (weight != 400) {
        label->setWeight(weight);
    }
    return label;
}

// `_applied` need not be cleared here: if the new slot gives the same colour, nothing has to
// change.
void TextLabel::setColorSlot(ColorSlot color)
{
    _color = color;
    applyStyle();
}

void TextLabel::setWeight(int weight)
{
    _weight = weight;
    // applyStyle compares only colours, so without this reset it would return early and the new
    // weight would not show. The size and monospace setters do the same.
    _applied = QColor();
    applyStyle();
}

void TextLabel::setPixelSize(int pixels)
{
    _pixelSize = pixels;
    _applied = QColor();
    applyStyle();
}

void TextLabel::setMonospace(bool monospace)
{
    _monospace = monospace;
    _applied = QColor();
    applyStyle();
}

// Resolves the slot, or the style's own colour when the slot is null, then writes colour and font
// to the label. Does nothing if the colour is the one already applied, which makes it cheap to
// call on each show.
void TextLabel::applyStyle()
{
    const HalvoColors& palette = HalvoColorsContext::colors(this);
    const QColor color = _color ? palette.*_color : AppTypography::color(_style, palette);
    if (color == _applied && !styleSheet().isEmpty()) {
        return;
    }
    _applied = color;
    QFont f = AppTypography::font(_style);
    // The initial weight of -1 and size of 0 both mean that the style's value stays.
    if (_weight > 0) {
        f.setWeight(QFont::Weight(_weight));
    }
    if (_pixelSize > 0) {
        f.setPixelSize(_pixelSize);
    }
    if (_monospace) {
        f.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
    // Setting the style sheet and font sends change events back to this label; the flag keeps
    // changeEvent from starting applyStyle again inside itself.
    _applying = true;
    setStyleSheet(QStringLiteral("color: %1; font-family: \"%2\"; font-size: %3px; font-weight: %4;")
                      .arg(color.name(QColor::HexArgb), f.family())
                      .arg(f.pixelSize())
                      .arg(int(f.weight())));
    setFont(f);
    _applying = false;
}

void TextLabel::changeEvent(QEvent* event)
{
    // A new parent can bring another palette, so moving the label counts like a theme change.
    if (!_applying && (isThemeChange(event) || event->type() == QEvent::ParentChange)) {
        applyStyle();
    }
    QLabel::changeEvent(event);
}

void TextLabel::showEvent(QShowEvent* event)
{
    applyStyle();
    QLabel::showEvent(event);
}

ElidedLabel::ElidedLabel(const QString& text, TextStyle style, ColorSlot color, QWidget* parent)
    : QWidget(parent), _text(text), _style(style), _color(color)
{
    repaintOnThemeChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The text is painted, not held by a QLabel, so a reader gets it, whole and uncut, through the
    // accessible name.
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString& text)
{
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColorSlot(ColorSlot color)
{
    _color = color;
    update();
}

void ElidedLabel::setFontAdjustment(int pixelSize, int weight)
{
    _pixelSize = pixelSize;
    _weight = weight;
    updateGeometry();
    update();
}

QFont ElidedLabel::shownFont() const
{
    QFont f = AppTypography::font(_style);
    if (_pixelSize > 0) {
        f.setPixelSize(_pixelSize);
    }
    if (_weight > 0) {
        f.setWeight(QFont::Weight(_weight));
    }
    return f;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF fm(shownFont());
    return QSize(int(std::ceil(fm.horizontalAdvance(_text))), int(std::ceil(fm.height())));
}

// Zero width lets a layout squeeze the label below its text, which is then cut with an ellipsis.
QSize ElidedLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

namespace {

// Puts each icon of a field back on its middle whenever Qt places it: as the icon is added,
// and at every move Qt makes when the field is resized or restyled.
class SideIconCentring : public QObject {
public:
    // The field owns this filter, so it goes when the field goes. Icons already there are picked
    // up now, later ones through ChildAdded.
    explicit SideIconCentring(QLineEdit* field) : QObject(field), _field(field)
    {
        field->installEventFilter(this);
        for (QToolButton* icon : field->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            watch(icon);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _field && event->type() == QEvent::ChildAdded) {
            if (auto* icon = qobject_cast<QToolButton*>(static_cast<QChildEvent*>(event)->child())) {
                watch(icon);
            }
        } else if (watched != _field && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // The filter is installed only on the field and its tool buttons, so what is not the
            // field is an icon and the cast holds.
            centre(static_cast<QToolButton*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QToolButton* icon)
    {
        icon->installEventFilter(this);
        centre(icon);
    }
    void centre(QToolButton* icon)
    {
        const int top = (_field->height() - icon->height()) / 2;
        // Moving the icon sends another Move event back through the filter; this test ends the
        // loop once the icon is in place. A 16 px icon in a 36 px field goes to y = 10, its x
        // untouched.
        if (icon->y() != top) {
            icon->move(icon->x(), top);
        }
    }

    QLineEdit* _field;
};

} // namespace

// A null field is ignored.
void centreSideIcons(QLineEdit* field)
{
    if (field) {
        new SideIconCentring(field);
    }
}

void prepareFileDialog(QFileDialog* dialog)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog->setDirectory(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    dialog->setViewMode(QFileDialog::Detail);
    // Name, size, type and date side by side, within the screen.
    QSize size(860, 520);
    if (const QScreen* screen = dialog->screen()) {
        // At most nine tenths of the free screen: with 800 x 600 available, the limit is 720 x 540
        // and the dialog becomes 720 x 520. The minimum size hint below is applied last and wins
        // over this limit.
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()));
    // Size, type and date as wide as their headings at least; the name takes the rest.
    if (auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        // Starts at 1 because section 0 is the name, which stretches.
        for (int i = 1; i < header->count(); ++i) {
            header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i) + 8));
        }
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Open is the one button in the accent and the default; Cancel, outlined, would otherwise
    // take over as the default while Open waits for a file name.
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons()) {
            if (auto* push = qobject_cast<QPushButton*>(button); push && buttons->buttonRole(push) != QDialogButtonBox::AcceptRole) {
                // Both must go: an auto-default button becomes the default again as soon as it
                // takes the focus.
                push->setAutoDefault(false);
                push->setDefault(false);
                push->setProperty("variant", QStringLiteral("outlined"));
                // The style read the button's look when the dialog was built.
                push->style()->unpolish(push);
                push->style()->polish(push);
            }
        }
    }
}

// Ignoring the event when nothing is cut lets Qt offer it to the parent widget, while the true
// result tells the caller not to handle it again.
bool answerElidedToolTip(QWidget* widget, QEvent* event, const QString& text, bool elided)
{
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    if (elided && !text.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text), widget);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Same font, width and elide mode as paintEvent, so the tooltip appears exactly when the
        // drawn text is cut.
        const QString shown = QFontMetricsF(shownFont()).elidedText(_text, Qt::ElideRight, width());
        return answerElidedToolTip(this, event, _text, shown != _text);
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    const HalvoColors& palette = HalvoColorsContext::colors(this);
    const QFont f = shownFont();
    QPainter p(this);
    p.setFont(f);
    p.setPen(_color ? palette.*_color : AppTypography::color(_style, palette));
    const QString shown = QFontMetricsF(f).elidedText(_text, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

GlyphView::GlyphView(const QString& glyph, int pixelSize, ColorSlot color, QSize box, QWidget* parent)
    : QWidget(parent), _glyph(glyph), _pixelSize(pixelSize), _slot(color)
{
    repaintOnThemeChange(this);
    setFixedSize(box);
}

// An invalid colour hands the choice back to the palette slot. A valid one stays through theme
// changes.
void GlyphView::setColor(const QColor& color)
{
    _fixed = color;
    update();
}

void GlyphView::paintEvent(QPaintEvent*)
{
    const QColor color = _fixed.isValid() ? _fixed : HalvoColorsContext::colors(this).*_slot;
    QPainter p(this);
    QRectF glyph(0, 0, _pixelSize, _pixelSize);
    glyph.moveCenter(QRectF(rect()).center());
    Icons::paint(p, glyph, _glyph, color);
}

// The thickness is fixed and the length expands, so a layout stretches the line along its
// orientation only.
Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    repaintOnThemeChange(this);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoColorsContext::colors(this).border);
}

} // namespace ostrim::detail
