#include "features/messages/presentation/message_document.h"

#include "shared/utils/shown_text.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/network/web_address.h"
#include "core/platform/image_loader.h"

namespace ostrim::detail {

namespace {

constexpr qreal kCodeRadius = 6;
constexpr qreal kCodePadding = 8;
constexpr qreal kQuoteBar = 4;
constexpr qreal kQuotePadding = 10;
constexpr qreal kTableCellPadding = 6;

const QString kImageScheme = QStringLiteral("image");

// GitHub's dialect without raw HTML and without the reader's underline extension, which
// would draw _word_ underlined where GitHub draws it in italics.
constexpr int kUnderlineExtension = 0x4000;
const QTextDocument::MarkdownFeatures kMarkdownFeatures(
    (int(QTextDocument::MarkdownDialectGitHub) & ~kUnderlineExtension) | int(QTextDocument::MarkdownNoHTML));

bool isCodeBlock(const QTextBlockFormat& f)
{
    return f.hasProperty(QTextFormat::BlockCodeLanguage) || f.hasProperty(QTextFormat::BlockCodeFence);
}

bool isQuote(const QTextBlockFormat& f) { return f.intProperty(QTextFormat::BlockQuoteLevel) > 0; }

// The Markdown reader puts in one image for every piece of an image's alt text, and an
// escape, an entity or a character that could start a link cuts the text into pieces:
// "![pic\.png](…)", as the composer writes an upload, came out as three pictures. A run of
// image characters of one address and title with nothing between them is one picture.
void mergeSplitImages(QTextDocument& document)
{
    struct Run {
        int start;
        int length;
        QString alt;
    };
    QList<Run> runs;
    QString name;
    QString title;
    int end = -1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) {
                end = -1;
                continue;
            }
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString imageTitle = image.stringProperty(QTextFormat::ImageTitle);
            const QString alt = image.stringProperty(QTextFormat::ImageAltText);
            if (fragment.position() == end && image.name() == name && imageTitle == title && !runs.isEmpty()) {
                runs.last().length += fragment.length();
                runs.last().alt += alt;
            } else {
                runs.append({fragment.position(), fragment.length(), alt});
                name = image.name();
                title = imageTitle;
            }
            end = fragment.position() + fragment.length();
        }
        end = -1;
    }
    // From the end, so the earlier positions stay where they are.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        if (run->length < 2) {
            continue;
        }
        QTextCursor cursor(&document);
        cursor.setPosition(run->start + 1);
        cursor.setPosition(run->start + run->length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setPosition(run->start);
        cursor.setPosition(run->start + 1, QTextCursor::KeepAnchor);
        QTextImageFormat image = cursor.charFormat().toImageFormat();
        image.setProperty(QTextFormat::ImageAltText, run->alt);
        cursor.setCharFormat(image);
    }
}

// The opening or closing line of a fenced code block, seen through the quote markers and
// the indent that may stand before it: its fence character and length, or nothing.
std::optional<std::pair<QChar, int>> fenceOf(QStringView line)
{
    int at = 0;
    while (at < line.size() && (line.at(at) == QLatin1Char('>') || line.at(at) == QLatin1Char(' '))) {
        ++at;
    }
    if (at >= line.size() || (line.at(at) != QLatin1Char('`') && line.at(at) != QLatin1Char('~'))) {
        return std::nullopt;
    }
    const QChar mark = line.at(at);
    int length = 0;
    while (at + length < line.size() && line.at(at + length) == mark) {
        ++length;
    }
    // A run of backticks with more of them later on the line is inline code, not a fence.
    if (length < 3 || (mark == QLatin1Char('`') && line.sliced(at + length).contains(QLatin1Char('`')))) {
        return std::nullopt;
    }
    return std::pair{mark, length};
}

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace() || c == QLatin1Char('>'); });
}

// A chat message keeps the line breaks its author typed, where Markdown would join the lines
// of a paragraph with a space: every line followed by another in the same paragraph ends in
// a hard break. Code keeps its lines as they are, and a blank line still parts paragraphs.
QString withTypedLineBreaks(QString content)
{
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QList<QStringView> lines = QStringView(content).split(QLatin1Char('\n'));
    QString out;
    out.reserve(content.size() + 2 * lines.size());
    std::optional<std::pair<QChar, int>> openFence;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        bool fenceLine = false;
        if (const auto fence = fenceOf(line)) {
            if (!openFence) {
                openFence = fence;
                fenceLine = true;
            } else if (fence->first == openFence->first && fence->second >= openFence->second) {
                openFence.reset();
                fenceLine = true;
            }
        }
        out += line;
        if (i + 1 == lines.size()) {
            break;
        }
        const bool hardAlready = line.endsWith(QLatin1String("  ")) || line.endsWith(QLatin1Char('\\'));
        if (!fenceLine && !openFence && !hardAlready && !isBlankLine(line) && !isBlankLine(lines.at(i + 1))) {
            out += QLatin1String("  ");
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// A picture that is not loaded on its own (pictures are off, or its address is not one the
// client fetches from) shows as a link with its alt text, or its address when it has none: the
// user may open it in the browser, the client never fetches it.
void linkUnloadedImages(QTextDocument& document, bool embed)
{
    struct Swap {
        int position;
        QString text;
        QUrl address;
    };
    QList<Swap> swaps;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) {
                continue;
            }
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QUrl address(image.name());
            if (embed && ImageLoader::shared().isFetchable(address)) {
                continue;
            }
            const QString alt = image.stringProperty(QTextFormat::ImageAltText).trimmed();
            swaps.append({fragment.position(), alt.isEmpty() ? address.toDisplayString() : alt, address});
        }
    }
    for (auto swap = swaps.crbegin(); swap != swaps.crend(); ++swap) {
        QTextCursor cursor(&document);
        cursor.setPosition(swap->position);
        cursor.setPosition(swap->position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat text;
        if (isWebAddress(swap->address)) {
            text.setAnchor(true);
            text.setAnchorHref(swap->address.toString(QUrl::FullyEncoded));
        }
        cursor.insertText(swap->text.isEmpty() ? QStringLiteral("image") : swap->text, text);
    }
}

QImage placeholder()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QFont withColorEmoji(QFont font)
{
    QStringList families = font.families();
    if (families.isEmpty()) {
        families << font.family();
    }
    if (!families.contains(QStringLiteral("Noto Color Emoji"))) {
        families << QStringLiteral("Noto Color Emoji");
    }
    font.setFamilies(families);
    return font;
}

MessageDocument::MessageDocument(const QString& fullContent, const BodyStyle& style, QObject* parent)
    : QTextDocument(parent), _style(style)
{
    // However long the body, what is laid out is bounded, so any message shows at once.
    const QString content = shownBody(fullContent);
    _markdown = needsMarkdown(content);
    setUndoRedoEnabled(false);
    setDocumentMargin(0);
    setDefaultFont(withColorEmoji(style.body));
    setIndentWidth(20);
    QTextOption option = defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDefaultTextOption(option);
    if (_markdown) {
        setMarkdown(withTypedLineBreaks(content), kMarkdownFeatures);
        mergeSplitImages(*this);
        linkUnloadedImages(*this, style.embedImages);
        applyStyle();
    } else {
        setPlainText(content);
    }
    // The lines keep their shaped glyphs after layout: without this every paint shapes the
    // text again, the dearest part of drawing a row.
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
    }
}

std::optional<QRectF> MessageDocument::lastLineBox() const
{
    const QTextBlock block = lastBlock();
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    // A table ends in an empty paragraph after it, which is no line of text to follow.
    if (!layout || layout->lineCount() == 0 || block.text().isEmpty() || isCodeBlock(block.blockFormat())
        || QTextCursor(block).currentFrame() != rootFrame()) {
        return std::nullopt;
    }
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const QPointF at = documentLayout()->blockBoundingRect(block).topLeft() + line.position();
    return QRectF(at, QSizeF(line.naturalTextWidth(), line.height()));
}

bool MessageDocument::needsMarkdown(const QString& content)
{
    static const QStringView special = u"*_`~#>[]()!|<&\\\n\r\t";
    for (const QChar c : content) {
        if (special.contains(c)) {
            return true;
        }
    }
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    // Lists, headings made of rules, numbered items and the addresses GitHub's dialect turns into links.
    const QChar first = trimmed.front();
    if (first == QLatin1Char('-') || first == QLatin1Char('+') || first == QLatin1Char('=') || first.isDigit()) {
        return true;
    }
    return content.contains(QLatin1String("://")) || content.contains(QLatin1String("www."), Qt::CaseInsensitive)
           || content.contains(QLatin1Char('@'));
}

void MessageDocument::styleTables()
{
    // In the theme's colours: one thin line between cells, room around their text, and the
    // head row on a background of its own (the default is a double grey frame, cells tight).
    for (QTextFrame* frame : rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) {
            continue;
        }
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(_style.tableBorder);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(kTableCellPadding);
        format.setMargin(0);
        format.setTopMargin(4);
        format.setBottomMargin(4);
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                // Less room above and below than at the sides, as in a chat line's rows.
                cellFormat.setTopPadding(kTableCellPadding / 2);
                cellFormat.setBottomPadding(kTableCellPadding / 2);
                if (row == 0) {
                    cellFormat.setBackground(_style.tableHeader);
                }
                cell.setFormat(cellFormat);
            }
        }
    }
}

void MessageDocument::applyStyle()
{
    styleTables();
    int imageCount = 0;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat bf = block.blockFormat();
        const bool code = isCodeBlock(bf);
        if (code) {
            // The reader keeps a code line whole; here it wraps inside its box, which grows
            // with it, rather than running past the box and the row.
            bf.setNonBreakableLines(false);
            bf.setLeftMargin(kCodePadding);
            bf.setRightMargin(kCodePadding);
            const bool firstOfRun = !block.previous().isValid() || !isCodeBlock(block.previous().blockFormat());
            const bool lastOfRun = !block.next().isValid() || !isCodeBlock(block.next().blockFormat());
            bf.setTopMargin(firstOfRun ? kCodePadding + 2 : 0);
            bf.setBottomMargin(lastOfRun ? kCodePadding + 2 : 0);
        } else if (isQuote(bf)) {
            const int level = bf.intProperty(QTextFormat::BlockQuoteLevel);
            bf.setLeftMargin(kQuoteBar + kQuotePadding + (level - 1) * 12);
            bf.setRightMargin(kQuotePadding);
            bf.setTopMargin(6);
            bf.setBottomMargin(6);
        } else if (bf.topMargin() > 0 || bf.bottomMargin() > 0) {
            // Paragraph gaps as a chat line has them: small.
            bf.setTopMargin(std::min<qreal>(bf.topMargin(), 4));
            bf.setBottomMargin(std::min<qreal>(bf.bottomMargin(), 4));
        }
        QTextCursor blockCursor(block);
        blockCursor.setBlockFormat(bf);

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) {
                continue;
            }
            QTextCharFormat cf = fragment.charFormat();
            bool changed = false;
            if (cf.isImageFormat()) {
                QTextImageFormat image = cf.toImageFormat();
                const QUrl address(image.name());
                const QString name = kImageScheme + QLatin1Char(':') + QString::number(imageCount++);
                if (_style.embedImages && ImageLoader::shared().isFetchable(address)) {
                    _images.insert(name, address);
                }
                image.setName(name);
                cf = image;
                changed = true;
            } else if (code || cf.fontFixedPitch()) {
                cf.setFont(_style.mono, QTextCharFormat::FontPropertiesAll);
                cf.setFontFixedPitch(true);
                if (!code) {
                    cf.setBackground(_style.codeBackground);
                }
                changed = true;
            }
            if (cf.isAnchor() && !cf.isImageFormat()) {
                cf.setForeground(_style.link);
                cf.setFontUnderline(true);
                changed = true;
            }
            if (changed) {
                QTextCursor c(this);
                c.setPosition(fragment.position());
                c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                c.setCharFormat(cf);
            }
        }
    }
}

QVariant MessageDocument::loadResource(int type, const QUrl& name)
{
    // Never the base implementation: it would read files named by the text.
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    const auto it = _images.constFind(name.toString());
    if (it == _images.cend()) {
        return placeholder();
    }
    // Decoded and narrowed on the loader's workers; the document takes the finished picture.
    const PictureSpec spec = shownAs(*it);
    QPointer<MessageDocument> self(this);
    const QPixmap ready = ImageLoader::shared().picture(spec, this, [self, name, spec] {
        if (!self) {
            return;
        }
        const QPixmap shown = ImageLoader::shared().picture(spec, self, {});
        if (shown.isNull()) {
            return;
        }
        self->addResource(QTextDocument::ImageResource, name, shown);
        self->markContentsDirty(0, self->characterCount());
        if (self->onImageLoaded) {
            self->onImageLoaded();
        }
    });
    if (!ready.isNull()) {
        addResource(QTextDocument::ImageResource, name, ready);
        return ready;
    }
    // A non-null stand-in: a null one would make the text machinery try the name as a file.
    return placeholder();
}

PictureSpec MessageDocument::shownAs(const QUrl& url) const
{
    const int limit = std::max(1, int(std::min<qreal>(_style.maxImageWidth, textWidth() > 0 ? textWidth() : 1e9)));
    PictureSpec spec;
    spec.url = url;
    spec.size = QSize(limit, limit);
    spec.fit = PictureSpec::Fit::width;
    // Rounded as an attached picture is: an upload is written into the text.
    spec.cornerRadius = kPictureCornerRadius;
    return spec;
}

void MessageDocument::layOut(qreal width)
{
    if (!qFuzzyCompare(textWidth(), width)) {
        setTextWidth(width);
    }
}

qreal MessageDocument::height() const { return documentLayout()->documentSize().height(); }

qreal MessageDocument::usedWidth() const { return std::min(idealWidth(), textWidth()); }

void MessageDocument::paintBlockBackgrounds(QPainter& painter) const
{
    if (!_markdown) {
        return;
    }
    QAbstractTextDocumentLayout* layout = documentLayout();
    const qreal width = textWidth();
    // The lines of a run of code blocks, padded into the margins the style gave them.
    QRectF run;
    auto flush = [&] {
        if (!run.isNull()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(_style.codeBackground);
            painter.drawRoundedRect(QRectF(0, run.top() - kCodePadding + 2, width, run.height() + 2 * kCodePadding - 4),
                                    kCodeRadius, kCodeRadius);
            run = {};
        }
    };
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        const QRectF r = layout->blockBoundingRect(block);
        if (isCodeBlock(bf)) {
            run = run.isNull() ? r : run.united(r);
            continue;
        }
        flush();
        if (isQuote(bf)) {
            const QRectF box(0, r.top() - 3, width, r.height() + 6);
            painter.setPen(Qt::NoPen);
            painter.setBrush(_style.quoteBackground);
            painter.drawRoundedRect(box, 4, 4);
            painter.setBrush(_style.quoteBar);
            painter.drawRect(QRectF(box.left(), box.top(), kQuoteBar, box.height()));
        }
    }
    flush();
}

void MessageDocument::paint(QPainter& painter, QPointF origin, qreal opacity, int selectionStart, int selectionEnd,
                            const QColor& selectionColor) const
{
    painter.save();
    painter.translate(origin);
    painter.setOpacity(painter.opacity() * opacity);
    paintBlockBackgrounds(painter);
    // The layout draws a task item's box with the painter's pen and brush: left as the row
    // set them, a done task and an open one came out as the same filled square.
    painter.setPen(_style.text);
    painter.setBrush(Qt::NoBrush);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, _style.text);
    if (selectionStart >= 0 && selectionEnd >= 0 && selectionStart != selectionEnd) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(const_cast<MessageDocument*>(this));
        selection.cursor.setPosition(selectionStart);
        selection.cursor.setPosition(selectionEnd, QTextCursor::KeepAnchor);
        selection.format.setBackground(selectionColor);
        selection.format.setForeground(_style.text);
        context.selections.append(selection);
    }
    documentLayout()->draw(&painter, context);
    painter.restore();
}

QString MessageDocument::linkAt(QPointF local) const { return documentLayout()->anchorAt(local); }

int MessageDocument::positionAt(QPointF local) const { return documentLayout()->hitTest(local, Qt::FuzzyHit); }

QString MessageDocument::textBetween(int from, int to) const
{
    QTextCursor c(const_cast<MessageDocument*>(this));
    c.setPosition(std::max(0, std::min(from, to)));
    c.setPosition(std::min(characterCount() - 1, std::max(from, to)), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator,
                                                                                         QLatin1Char('\n'));
}

QString shownTextOf(const QString& content)
{
    if (!MessageDocument::needsMarkdown(content)) {
        return content;
    }
    // Never laid out, so nothing it names is fetched; a picture leaves only its placeholder.
    QTextDocument rendered;
    rendered.setMarkdown(content, QTextDocument::MarkdownDialectGitHub);
    return rendered.toPlainText().remove(QChar::ObjectReplacementCharacter);
}

} // namespace ostrim::detail
