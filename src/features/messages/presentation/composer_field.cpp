#include "features/messages/presentation/composer_field.h"

#include <QAbstractTextDocumentLayout>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "features/messages/composer_commands.h"
#include "features/messages/presentation/message_document.h"

namespace ostrim::detail {

ComposerField::ComposerField(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(withColorEmoji(AppTypography::font(TextStyle::bodyMedium)));
    setPlaceholderText(QString::fromLatin1(kPlaceholder));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Message"));
    document()->setDocumentMargin(4);
    viewport()->setAutoFillBackground(false);
    // No border nor padding of the application's fields, focused or not: the box around the
    // field draws the frame, and the field's height is its lines and the document's margin.
    setStyleSheet(QStringLiteral("QPlainTextEdit, QPlainTextEdit:focus { background: transparent; border: none; padding: 0px; }"));
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        enforceLimit(position, added);
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ComposerField::fitHeight);
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::fitHeight);
    fitHeight();
}

void ComposerField::enforceLimit(int position, int added)
{
    if (_trimming) {
        return;
    }
    const QString text = toPlainText();
    const int excess = int(text.size()) - kMaxMessageLength;
    if (excess <= 0 || added <= 0) {
        return;
    }
    // What was just put in is cut back from its end, so what was there stays whole. The
    // reported range may reach the document's closing paragraph mark, which is no place in
    // the text; and a cut never splits a character made of two units.
    const int end = std::min(position + added, int(text.size()));
    int from = std::max(position, end - excess);
    if (from > position && from < text.size() && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate()) {
        --from;
    }
    if (from >= end) {
        return;
    }
    _trimming = true;
    QTextCursor cut(document());
    cut.setPosition(from);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    _trimming = false;
}

void ComposerField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
    fitPlaceholder();
}

void ComposerField::fitPlaceholder()
{
    // The field wraps its placeholder and shows only the first line: it is made to fit one,
    // the hint going first, then the end of the words.
    const qreal room = viewport()->width() - document()->documentMargin();
    const QFontMetricsF metrics(font());
    QString shown = QString::fromLatin1(kPlaceholder);
    if (metrics.horizontalAdvance(shown) > room) {
        shown = QString::fromLatin1(kShortPlaceholder);
    }
    if (metrics.horizontalAdvance(shown) > room) {
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    }
    if (shown != placeholderText()) {
        setPlaceholderText(shown);
    }
}

void ComposerField::fitHeight()
{
    // The visual lines at the field's width; beyond three the field scrolls.
    int visual = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        visual += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    }
    setVerticalScrollBarPolicy(visual > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int lines = std::clamp(visual, 1, kMaxLines);
    // The lines at the document font's own spacing (fractional at some scales), its margin
    // above and below, and whatever frame the field still has; and a pixel more, without
    // which the text edit takes the top line of three for one it cannot show whole and
    // scrolls it away.
    const qreal line = QFontMetricsF(document()->defaultFont()).lineSpacing();
    const QMargins chrome = contentsMargins();
    const int height = int(std::ceil(lines * line + 2 * document()->documentMargin())) + 1 + 2 * frameWidth()
                       + chrome.top() + chrome.bottom();
    if (height != maximumHeight()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize ComposerField::sizeHint() const { return QSize(200, maximumHeight() < 10000 ? maximumHeight() : 30); }

namespace {

bool carriesFiles(const QMimeData* data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>{};
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

// Files dropped on the text are for the composer to upload, not addresses to paste: the
// field turns them away and they pass on to the composer around it. Dropped text still
// goes in where it falls.
void ComposerField::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void ComposerField::dragMoveEvent(QDragMoveEvent* event)
{
    if (carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void ComposerField::dropEvent(QDropEvent* event)
{
    if (carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

void ComposerField::keyPressEvent(QKeyEvent* event)
{
    if (onKey && onKey(event)) {
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::focusInEvent(QFocusEvent* event)
{
    _caretPlaced = true;
    QPlainTextEdit::focusInEvent(event);
}

void ComposerField::paintEvent(QPaintEvent* event)
{
    // The placeholder and the caret take the theme's colours.
    QPalette pal = palette();
    const HalvoColors& c = HalvoColorsContext::colors(this);
    if (pal.color(QPalette::Text) != c.textPrimary || pal.color(QPalette::PlaceholderText) != c.textMuted) {
        pal.setColor(QPalette::Text, c.textPrimary);
        pal.setColor(QPalette::PlaceholderText, c.textMuted);
        setPalette(pal);
    }
    // Scrolled, the viewport's height is rarely a whole number of lines: the strip of a line
    // cut at its top or bottom edge is left out, so that only whole lines show.
    QRect shown = viewport()->rect();
    if (verticalScrollBar()->maximum() > 0) {
        const int height = shown.height();
        const QPointF offset = contentOffset();
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            const qreal blockTop = blockBoundingGeometry(block).translated(offset).top();
            if (blockTop >= height) {
                break;
            }
            const QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const qreal top = blockTop + line.y();
                const qreal bottom = top + line.height();
                if (top < -0.5 && bottom > 0) {
                    shown.setTop(std::max(shown.top(), int(std::ceil(bottom))));
                } else if (top < height && bottom > height + 0.5) {
                    shown.setBottom(std::min(shown.bottom(), int(std::floor(top)) - 1));
                }
            }
        }
    }
    if (shown == viewport()->rect()) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    QPaintEvent clipped(event->rect().intersected(shown));
    QPlainTextEdit::paintEvent(&clipped);
}

} // namespace ostrim::detail
