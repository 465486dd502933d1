/*
 * Supplies the small parts that cards are built from: themed text, links, and areas that take
 * their height from their content. The text parts keep a palette slot instead of a colour and look
 * it up again when they paint, are shown or see a theme change. The sizing parts work in two ways:
 * SidewaysScroller and fitLines() fix the height themselves, while CappedScroller reports its
 * height as a size hint and leaves the layout to apply it.
 */
#include "features/github/presentation/card_parts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "shared/widgets/color_math.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

QFont monoFont(int pixelSize, int weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Guides the choice of a substitute when the system's fixed face cannot be matched.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// ---- CardParagraph ----

CardParagraph::CardParagraph(const QString& text, const QFont& font, ColorSlot color, QWidget* parent)
    : QLabel(parent), _font(font), _color(color)
{
    // Markup in the text is shown as typed instead of being rendered.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    applyColor();
}

// _color points to a member of HalvoColors, so the same slot yields a new colour once the palette
// differs.
QColor CardParagraph::shownColor() const { return HalvoColorsContext::colors(this).*_color; }

void CardParagraph::applyColor()
{
    const QColor color = shownColor();
    // An unchanged colour ends here, which makes repeated calls cheap. The stylesheet test lets
    // the call through as long as none has been set.
    if (color == _applied && !styleSheet().isEmpty()) {
        return;
    }
    _applied = color;
    // setStyleSheet() and setFont() send change events back to changeEvent(); the flag stops those
    // from starting another round.
    _applying = true;
    // The application's stylesheet colours labels; only a stylesheet of its own overrides it.
    setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    setFont(_font);
    _applying = false;
}

void CardParagraph::changeEvent(QEvent* event)
{
    // The palette is looked up through this widget, so it is read again after a move to another
    // parent.
    if (!_applying && (detail::isThemeChange(event) || event->type() == QEvent::ParentChange)) {
        applyColor();
    }
    QLabel::changeEvent(event);
}

void CardParagraph::showEvent(QShowEvent* event)
{
    applyColor();
    QLabel::showEvent(event);
}

// ---- LinkText ----

namespace {
// Room around the text for the focus ring.
constexpr int kLinkPadX = 3;
constexpr int kLinkPadY = 1;
} // namespace

LinkText::LinkText(const QString& text, std::function<void()> onTap, ColorSlot color, QWidget* parent)
    : Pressable(QAccessible::Link, parent), _text(text), _font([] {
          QFont f = AppTypography::font(TextStyle::labelLarge);
          f.setWeight(QFont::DemiBold);
          return f;
      }()),
      _color(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A plain ampersand would be taken as a keyboard shortcut. _text and the accessible name stay
    // unescaped, since neither is parsed for one.
    setText(detail::escapeMnemonic(text));
    setAccessibleName(text);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the card that holds this link.
        if (const auto tap = _onTap) {
            // tap is a copy, so the function stays alive even if it replaces _onTap or destroys
            // this link.
            tap();
        }
    });
    // Goes through the setter so that cursor and enabled state fit the action from the start.
    setOnTap(std::move(onTap));
}

void LinkText::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A link without an action is plain text to the keyboard and to a screen reader.
    setEnabled(static_cast<bool>(_onTap));
}

QColor LinkText::shownColor() const { return HalvoColorsContext::colors(this).*_color; }

QSize LinkText::sizeHint() const
{
    const QFontMetricsF fm(_font);
    // The extra pixel keeps a link at its natural size from being elided. Text 50.2 wide gives 51
    // + 1 + 6 = 58, and paintEvent() then has 52 left for it.
    return QSize(int(std::ceil(fm.horizontalAdvance(_text))) + 1 + 2 * kLinkPadX, int(std::ceil(fm.height())) + 2 * kLinkPadY);
}

// With no minimum width a layout may squeeze the link; paintEvent() then ends the text with an
// ellipsis.
QSize LinkText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(_font);
    p.setPen(shownColor());
    const QRect box = rect().adjusted(kLinkPadX, 0, -kLinkPadX, 0);
    const QString shown = QFontMetricsF(_font).elidedText(_text, Qt::ElideRight, box.width());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusMark(p, QRectF(rect()), 3);
}

// ---- detail::RoundedBox ----

// ---- SidewaysScroller ----

SidewaysScroller::SidewaysScroller(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fitHeight();
}

QSize SidewaysScroller::sizeHint() const
{
    // Asks for at most 480 pixels, however wide the content is; the rest is reached by scrolling.
    return QSize(std::min(widget()->sizeHint().width(), 480), height());
}

QSize SidewaysScroller::minimumSizeHint() const { return QSize(0, height()); }

void SidewaysScroller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void SidewaysScroller::fitHeight()
{
    const QSize content = widget()->sizeHint();
    const bool wider = content.width() > width();
    // Depends on the width and the content but not on the current height, so the resize this
    // causes settles at once. Content 600 by 40 in a width of 500 with a bar 12 high gives 52; in
    // a width of 700 it gives 40.
    setFixedHeight(content.height() + (wider ? horizontalScrollBar()->sizeHint().height() : 0));
}

// ---- growing fields ----

void fitLines(QPlainTextEdit* field, int minLines, int maxLines)
{
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto fit = [field, minLines, maxLines] {
        const qreal line = QFontMetricsF(field->font()).lineSpacing();
        const int frame = 2 * (field->frameWidth() + int(field->document()->documentMargin())) + 4;
        // Wrapped lines count: the layout's line count of every block.
        int lines = 0;
        for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
            // A block that has not been laid out yet counts as one line.
            lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
        }
        // With 8 lines, limits 3 and 6, a spacing of 15.5 and a frame of 14, the height is 93 + 14
        // = 107 and the field scrolls.
        field->setFixedHeight(int(std::ceil(std::clamp(lines, minLines, maxLines) * line)) + frame);
    };
    // Follows edits and rewrapping alike. The field is the receiver, so the connection ends with
    // it.
    QObject::connect(field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, field, fit);
    fit();
}

// ---- CappedScroller ----

CappedScroller::CappedScroller(QWidget* content, int maxHeight, QWidget* parent) : QScrollArea(parent), _maxHeight(maxHeight)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CappedScroller::sizeHint() const
{
    // The floor keeps a viewport that is still very narrow from wrapping the content into an
    // extreme height.
    const int width = std::max(80, viewport()->width());
    const int content = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
    return QSize(width, std::min(_maxHeight, content));
}

void CappedScroller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // The height of wrapped content follows the width, so a resize can outdate the hint. Asking
    // for a new layout only on a difference lets it settle.
    if (sizeHint().height() != height()) {
        updateGeometry();
    }
}

} // namespace ostrim
