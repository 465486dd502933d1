/*
 * Lays out, paints and hit-tests one message of the list. The constructor walks down the row with
 * a running y, gives each part its rectangle and ends with the row's height; paint, hitTest and
 * keyboardItems then read those stored rectangles, so the gaps and fonts used in measuring must
 * match those used in drawing. Coordinates are the row's own, with 0,0 at its top left. Row fonts,
 * emoji widths and emoji pictures are shared by all rows through function-local statics. Pictures
 * come from the RowPictures passed in, and a placeholder or initials are drawn while one is null.
 */
#include "features/messages/presentation/message_row.h"

#include <QFontMetricsF>
#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>

#include "core/theme/app_typography.h"
#include "core/theme/icons.h"
#include "features/messages/message_format.h"
#include "features/messages/message_list_ops.h"
#include "features/messages/presentation/message_cards.h"
#include "features/messages/presentation/message_document.h"
#include "shared/utils/identity.h"
#include "shared/utils/shown_text.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim::detail {

namespace {

// Fixed line heights, in pixels. The constructor advances y by them, and the text is later drawn
// centred in rectangles of these heights, so a larger font needs a larger value here.
constexpr int kNameLine = 20;
constexpr int kReplyLine = 18;
constexpr int kFailedLine = 16;
constexpr int kEditedLine = 18;
constexpr qreal kEditedGap = 4;
const QString kEditedMark = QStringLiteral("(edited)");
constexpr int kChipHeight = 24;
constexpr int kChipGap = 4;
// The chip that counts the reactions past the ones shown.
constexpr int kMoreChip = -2;
// Used twice: the constructor sizes a file box from these, and paint places the icon and the two
// text lines with them.
constexpr int kFilePadding = 12;
constexpr int kFileIcon = 20;
constexpr int kActionsPadding = 1;

// The fonts of a row, made once.
struct RowFonts {
    // Members are initialised in the order they are declared, and metaBold and smallBold are made
    // from meta and small, so those two must stay above their bold forms.
    QFont name = [] {
        QFont f = AppTypography::font(TextStyle::bodyMedium);
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    QFont meta = sized(AppTypography::font(TextStyle::bodySmall), 11);
    QFont metaBold = weighted(meta, QFont::DemiBold);
    QFont clock = sized(AppTypography::font(TextStyle::bodySmall), 10);
    QFont small = withColorEmoji(AppTypography::font(TextStyle::bodySmall));
    QFont smallBold = weighted(small, QFont::DemiBold);
    QFont emoji = withColorEmoji(sized(AppTypography::font(TextStyle::bodyMedium), 14));
    QFont count = weighted(sized(AppTypography::font(TextStyle::bodySmall), 12), QFont::DemiBold);
    QFont initials = weighted(sized(AppTypography::font(TextStyle::labelLarge), 14), QFont::DemiBold);

    // The font comes in by value: the copy is changed and returned, and the caller's font stays as
    // it was.
    static QFont sized(QFont f, int px)
    {
        f.setPixelSize(px);
        return f;
    }
    static QFont weighted(QFont f, QFont::Weight w)
    {
        f.setWeight(w);
        return f;
    }
};

// Built at the first call and not at program start, because a QFont needs the application object
// to exist. The fonts then stay the same for the rest of the run.
const RowFonts& fonts()
{
    static const RowFonts f;
    return f;
}

// Width of the text on a single line, in logical pixels. The constructor and paint both measure
// with it, which keeps stored rectangles and drawn words aligned.
qreal advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Colour emoji are bitmaps that the font engine decodes from the font again at every measure
// and every draw, which made reaction chips the dearest part of a frame: the width of each
// emoji is measured once, and its picture drawn once and kept, both under the text drawn
// (the font, the pixel ratio and the text as bounded for its chip). Both stores drop the
// entries used longest ago when full, so a message of ten thousand reactions costs its own
// entries and never the pictures of every other row.
struct EmojiPicture {
    QPixmap pixmap;
};

QString emojiKey(const QFont& font, qreal dpr, const QString& text)
{
    // The text goes last, so a bar inside it can't be taken for one of the separators before it.
    return font.key() + QLatin1Char('|') + QString::number(dpr) + QLatin1Char('|') + text;
}

qreal emojiWidth(const QFont& font, const QString& text)
{
    // Widths are a few bytes each: room for every chip of the largest messages.
    static QCache<QString, qreal> widths(1 << 16);
    // Widths are in logical pixels and don't depend on the pixel ratio, so 0 stands in its place.
    // The pictures have a cache of their own, so the two sorts of key never meet.
    const QString key = emojiKey(font, 0, text);
    if (const qreal* known = widths.object(key)) {
        return *known;
    }
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // The cache owns the new object and may delete it, so the result is returned from the local
    // value. Each entry costs 1, which makes the limit 65536 widths.
    widths.insert(key, new qreal(width));
    return width;
}

// Drawn only for the chips a frame shows; bounded by the bytes of the pictures kept.
const QPixmap& emojiPicture(const QFont& font, const QString& text, qreal dpr)
{
    // The returned reference points into this cache or at the static below, so it holds only until
    // a later call drops or replaces that picture. Draw it at once and don't store it.
    static QCache<QString, EmojiPicture> pictures(32 * 1024 * 1024);
    const QString key = emojiKey(font, dpr, text);
    if (const EmojiPicture* known = pictures.object(key)) {
        return known->pixmap;
    }
    const QFontMetricsF metrics(font);
    const QSizeF box(emojiWidth(font, text) + 2, metrics.height());
    // The pixmap is sized in device pixels, with one extra each way so that rounding down can't
    // cut the glyph. A box of 20 x 19 at ratio 1.5 is 30 x 28.5, rounds to 30 x 29 and becomes 31
    // x 30, which costs 3720 bytes in the cache.
    QPixmap pixmap((box * dpr).toSize() + QSize(1, 1));
    // Set before the painter opens, so that the drawing below works in logical pixels and is
    // scaled to the device. The fill is needed because a new pixmap's contents are undefined.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter q(&pixmap);
    q.setFont(font);
    q.drawText(QRectF(QPointF(0, 0), box), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The painter must let go of the pixmap before it is copied and moved below.
    q.end();
    const qsizetype bytes = qsizetype(pixmap.width()) * pixmap.height() * 4;
    // The newest picture is held here too, so it is drawn even when it is not kept.
    static QPixmap newest;
    // Copied before the move on the next line empties the local pixmap. QCache deletes an object
    // at once when its cost is above the whole limit, so the cached entry can't be relied on for
    // the return value.
    newest = pixmap;
    pictures.insert(key, new EmojiPicture{std::move(pixmap)}, std::max<qsizetype>(1, bytes));
    return newest;
}

QString countText(qint64 count) { return QString::number(count); }

// The colour follows the seed and the letters follow the name: with an author's id as the seed, a
// renamed author keeps the same colour.
void drawInitials(QPainter& p, const QRectF& box, const QString& seed, const QString& name, const QFont& font)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(identityColor(seed)));
    p.drawEllipse(box);
    QFont f = font;
    // The letters scale with the circle: a box 40 high gives 15 pixels, one 16 high gives 6, and
    // smaller boxes stay at 6.
    f.setPixelSize(std::max(6, int(box.height() * 0.38)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, initialsOf(name));
}

} // namespace

// With embedding turned off, a picture is treated as a file: it gets a file box, its name and its
// size.
bool isImage(const Attachment& a, const RowSettings& s)
{
    return s.autoEmbedImages && a.contentType.startsWith(QLatin1String("image/"));
}

// True for an embedded picture whose attachment lacks a width or height, or gives one that isn't
// positive. It is also false for anything that isn't an embedded picture, so false alone doesn't
// mean that the dimensions are there.
bool needsNaturalSize(const Attachment& a, const RowSettings& s)
{
    return isImage(a, s) && !(a.width && a.height && *a.width > 0 && *a.height > 0);
}

// Call it for attachments that pass isImage: for others needsNaturalSize is false too, and the
// width and height would be read without having been checked. The result is at least 1 x 1 and no
// wider than the column.
QSize imageBox(const Attachment& a, const RowSettings& s, int columnWidth, std::optional<QSize> natural)
{
    // One limit serves both directions: the smaller of the column and the embed width also caps
    // the height.
    const int longest = std::max(1, std::min(columnWidth, s.imageEmbedWidth));
    const int w = std::max(1, std::min(columnWidth, imageDisplayWidth(a, s.imageEmbedWidth)));
    double shape = 0; // height over width
    if (!needsNaturalSize(a, s)) {
        shape = double(*a.height) / double(*a.width);
    } else if (natural && natural->width() > 0 && natural->height() > 0) {
        shape = double(natural->height()) / double(natural->width());
    } else {
        // With w at 400 this reserves 400 x 225.
        return QSize(w, std::max(1, w * 9 / 16)); // until the picture tells its own
    }
    const double h = double(w) * shape;
    // With w and longest both 400, a picture of 600 x 300 has shape 0.5 and gets 400 x 200. One of
    // 800 x 1600 has shape 2 and would be 800 high, so it goes on to the last line and gets 200 x
    // 400.
    if (h <= longest) {
        return QSize(w, std::max(1, int(std::lround(h))));
    }
    // Taller than the longest side allows: that height, and the width that keeps the shape.
    return QSize(std::clamp(int(std::lround(longest / shape)), 1, w), longest);
}

// Never below 40, so a very narrow window still gives the text and boxes a positive width; the
// content then runs past the row's right side.
int contentWidthFor(int rowWidth) { return std::max(40, rowWidth - MessageRow::kContentLeft - MessageRow::kPaddingX); }

// Blocks are stacked in a fixed order: name, reply line, body, failure line, cards, attachments,
// reactions. A block the message doesn't have leaves its rectangle null or its list empty, and the
// other methods use that as the test for whether to draw or hit it.
MessageRow::MessageRow(const Message& message, bool grouped, int width, const RowSettings& settings,
                       const BodyStyle& body, RowPictures& pictures,
                       const std::function<int(int card, int width)>& cardHeights)
    : _message(message), _grouped(grouped), _width(width), _settings(settings),
      _createdAt(message.createdAt ? localTimeOf(*message.createdAt) : QDateTime())
{
    const RowFonts& f = fonts();
    const int left = kContentLeft;
    const int cw = contentWidthFor(width);
    // A row that starts a group gets more space above it. actionsRect repeats these two numbers
    // and must change with them.
    const int top = grouped ? 2 : 16;
    int y = top;

    if (!grouped) {
        // Centred in the avatar column. y doesn't move, since the name and text run beside the
        // avatar; the height at the end makes room for it.
        _avatarRect = QRect(kPaddingX + (kAvatarColumn - kAvatarSize) / 2, top, kAvatarSize, kAvatarSize);
        _name = shownLine(shownAuthorName(message));
        // Room is kept for the time and "(edited)" after the name.
        const qreal room = std::max<qreal>(40, cw - 150);
        // A column of 600 leaves the name 450; below 190 the name keeps 40.
        _elidedName = QFontMetricsF(f.name).elidedText(_name, Qt::ElideRight, room);
        // As wide as the text drawn, not the column: paint starts the time 8 pixels after its
        // right edge, and hitTest takes just the name itself as the author.
        _nameRect = QRectF(left, y, advance(f.name, _elidedName), kNameLine);
        y += kNameLine;
    }

    if (message.replyTo) {
        _replyRect = QRect(left, y, cw, kReplyLine);
        const Message& replied = *message.replyTo;
        // Past the 2 pixel bar that paint draws at the left, and a gap of 6.
        qreal x = _replyRect.left() + 2 + 6;
        if (replied.authorAvatarUrl && !replied.authorAvatarUrl->isEmpty()) {
            const qreal mid = _replyRect.center().y() + 0.5;
            _replyAvatar = QRect(int(x), int(mid - 8), 16, 16);
            x += 16 + 4;
        }
        const QString who = shownLine(replied.authorDisplayName.value_or(QStringLiteral("Unknown")));
        // The name may take what is left of the line, and is cut there. The preview gets the
        // remainder, which the max below keeps from going negative.
        const qreal whoW = std::min(advance(f.smallBold, who), _replyRect.right() - x);
        _replyWhoRect = QRectF(x, _replyRect.top(), whoW, _replyRect.height());
        _replyWho = QFontMetricsF(f.smallBold).elidedText(who, Qt::ElideRight, whoW);
        x += whoW + 6;
        const qreal room = std::max<qreal>(0, _replyRect.right() - x);
        // The snippet as the text reads, not its Markdown.
        QString preview = shownLine(shownTextOf(replied.content));
        // The preview has one line, so a line break left in the text becomes a space.
        preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
        _replyPreviewRect = QRectF(x, _replyRect.top(), room, _replyRect.height());
        _replyPreview = QFontMetricsF(f.small).elidedText(preview, Qt::ElideRight, room);
        y += kReplyLine + 4;
    }

    // Holds the kind of each card as an index into messageCardKinds(), in the order of _cardRects.
    _cards = cardsFor(message);
    // Cards stand in for the text, except while the message is being sent or has failed: then the
    // text is shown along with them.
    const bool showBody = message.isSending || message.isFailed || _cards.empty();
    if (showBody) {
        _body = std::make_unique<MessageDocument>(message.content, body);
        _body->layOut(cw);
        _bodyOpacity = message.isSending ? 0.6 : message.isFailed ? 0.5 : 1.0;
        // Rounded up to whole pixels, so that the parts below, placed on integers, don't overlap
        // the last line.
        const qreal h = std::ceil(_body->height());
        _bodyRect = QRectF(left, y, _body->usedWidth(), h);
        y += int(h);
        // A row with a name line shows the mark there, after the time, so it is placed here for
        // grouped rows alone.
        if (grouped && message.editedAt) {
            // After the text when its last line leaves room, else on a line of its own.
            const qreal word = advance(f.meta, kEditedMark) + 1;
            const std::optional<QRectF> last = _body->lastLineBox();
            // With a column of 400 and a mark 45 wide, a last line ending at 351 still takes it
            // (351 + 4 + 45 = 400); one ending at 352 sends it to a line of its own. On the text's
            // line it adds no height. A body without a last line box takes the second way.
            if (last && last->right() + kEditedGap + word <= cw) {
                _editedRect = QRectF(left + last->right() + kEditedGap, _bodyRect.top() + last->top(), word, last->height());
            } else {
                _editedRect = QRectF(left, y, word, kEditedLine);
                y += kEditedLine;
            }
        }
        if (grouped) {
            // As high as a line of body text, at least 16, so that the time, drawn centred, sits
            // level with the first line.
            _clockRect = QRect(kPaddingX, top, kAvatarColumn, std::max(16, int(QFontMetricsF(body.body).height())));
        }
    } else if (grouped) {
        _clockRect = QRect(kPaddingX, top, kAvatarColumn, 16);
    }

    if (message.isFailed) {
        y += 4;
        _failedRect = QRect(left, y, cw, kFailedLine);
        // These sums follow the words paint draws on this line: a 14 pixel icon, a gap of 4, then
        // each word with 8 after it. Change a word, font or gap in both places, or the press areas
        // drift away from the words.
        const qreal retryX = left + 14 + 4 + advance(f.meta, QStringLiteral("Failed to send")) + 8;
        const qreal retryW = advance(f.metaBold, QStringLiteral("Retry"));
        const qreal dotX = retryX + retryW + 8;
        const qreal dismissX = dotX + advance(f.meta, QStringLiteral("·")) + 8;
        // Grown by 2 pixels on every side to be easier to press: a line at y 100 is 16 high, and
        // its press area runs from 98 for 20 pixels.
        _retryRect = QRect(int(retryX) - 2, y - 2, int(retryW) + 4, kFailedLine + 4);
        _dismissRect = QRect(int(dismissX) - 2, y - 2, int(advance(f.metaBold, QStringLiteral("Dismiss"))) + 4,
                             kFailedLine + 4);
        y += kFailedLine;
    }

    for (size_t i = 0; i < _cards.size(); ++i) {
        y += 4;
        // Without a function to ask, a card is taken to be 120 high.
        const int h = cardHeights ? cardHeights(int(i), cw) : 120;
        _cardRects.push_back(QRect(left, y, cw, h));
        y += h;
    }

    for (int i = 0; i < int(message.attachments.size()); ++i) {
        const Attachment& a = message.attachments.at(i);
        y += 4;
        if (isImage(a, settings)) {
            // The picture's own size is asked for just when the attachment doesn't give usable
            // dimensions.
            const QSize box =
                imageBox(a, settings, cw, needsNaturalSize(a, settings) ? pictures.naturalSize(a.url) : std::nullopt);
            _pieces.push_back({QRect(QPoint(left, y), box), i, true, {}});
            y += box.height();
        } else {
            const QString name = shownFileName(shownLine(a.filename));
            const qreal text = std::max(advance(f.smallBold, name), advance(f.small, formatBytes(a.sizeBytes)));
            // Fits the wider of name and size, from 220 up to the column. A text of 200 gives 24 +
            // 20 + 8 + 200 + 1 = 253; one of 100 would give 153 and gets 220. The 1 makes up for
            // the fraction lost in the cast.
            const int w = std::min(cw, std::max(220, int(kFilePadding * 2 + kFileIcon + 8 + text) + 1));
            const int h = kFilePadding * 2 + 2 * int(std::ceil(QFontMetricsF(f.small).height()));
            // QRect::right() is one less than left plus width, while QRectF::right() is the true
            // edge. Paint computes its text width from a QRectF, so the conversion here makes both
            // widths equal and the shortened name fits exactly.
            const qreal tw = QRectF(QRect(left, y, w, h)).right() - kFilePadding - (left + kFilePadding + kFileIcon + 8);
            _pieces.push_back(
                {QRect(left, y, w, h), i, false, QFontMetricsF(f.smallBold).elidedText(name, Qt::ElideMiddle, tw)});
            y += h;
        }
    }

    if (!message.reactions.isEmpty()) {
        y += 4;
        int x = left;
        // Wraps like words in a line. In a column of 200, chips of 60, 80 and 70 start at 0, 64
        // and, as 148 + 70 is past 200, at 0 on the next line, 28 lower. The test on x lets a chip
        // that is too wide stay on a line it starts, instead of leaving an empty one above it.
        auto place = [&](int w, int reaction) {
            if (x > left && x + w > left + cw) {
                x = left;
                y += kChipHeight + kChipGap;
            }
            _chips.push_back({QRect(x, y, w, kChipHeight), reaction});
            x += w + kChipGap;
        };
        // Every chip's text is measured, a colour emoji dearly: past the first ones a message
        // shows how many more it has, so a message of ten thousand distinct reactions is laid
        // out as fast as one of a hundred.
        const int shownReactions = std::min(int(message.reactions.size()), kShownReactions);
        for (int i = 0; i < shownReactions; ++i) {
            const Reaction& r = message.reactions.at(i);
            const qreal count = advance(f.count, countText(r.count));
            // A chip is never wider than the content: a longer text is cut with an ellipsis.
            const qreal room = std::max<qreal>(0, cw - (8 + 4 + count + 8));
            QString shown = shownLine(r.emoji);
            if (emojiWidth(f.emoji, shown) > room) {
                shown = QFontMetricsF(f.emoji).elidedText(shown, Qt::ElideRight, room);
            }
            // Padding 8, the emoji, a gap of 4, the count, padding 8: an emoji of 18.4 and a count
            // of 7.2 make 45.6, so 46. Paint steps through the chip with the same numbers.
            const int w = std::min(cw, int(std::ceil(8 + emojiWidth(f.emoji, shown) + 4 + count + 8)));
            place(w, i);
            // Kept in step with the reactions: the text at i belongs to reaction i, which is how
            // paint and keyboardItems look it up.
            _chipTexts.push_back(std::move(shown));
        }
        if (const qsizetype rest = message.reactions.size() - shownReactions; rest > 0) {
            _moreReactions = QStringLiteral("+") + QString::number(rest);
            place(int(std::ceil(8 + advance(f.count, _moreReactions) + 8)), kMoreChip);
        }
        // The add chip comes last, as reaction -1: a 14 pixel glyph with 8 on both sides. It
        // exists only on a message that already has a reaction.
        place(8 + 14 + 8, -1);
        // y was at the top of the last line of chips, so one chip height closes the block.
        y += kChipHeight;
    }

    y += 2;
    // With a short text the avatar reaches lower than the content, so a row that shows one is at
    // least high enough for it.
    _height = grouped ? y : std::max(y, top + kAvatarSize + 2);
}

// One entry per attachment, in message order; the flag is true for a picture and false for a file
// box.
std::vector<std::pair<QRect, bool>> MessageRow::attachmentBoxes() const
{
    std::vector<std::pair<QRect, bool>> boxes;
    for (const Piece& piece : _pieces) {
        boxes.emplace_back(piece.rect, piece.image);
    }
    return boxes;
}

// The names as drawn, which may be shortened in the middle. Pictures are left out.
QStringList MessageRow::fileNames() const
{
    QStringList names;
    for (const Piece& piece : _pieces) {
        if (!piece.image) {
            names << piece.shownName;
        }
    }
    return names;
}

// Lies at the right and reaches above the row's top edge. For a bar 30 high the y is 2 - 15 - 6 =
// -19 in a grouped row and 16 - 15 - 6 = -5 in one with a name. Whoever repaints or hit-tests the
// bar must therefore count in space outside the row.
QRect MessageRow::actionsRect() const
{
    const int w = 3 * kActionButton + 2 * kActionsPadding;
    const int h = kActionButton + 2 * kActionsPadding;
    return QRect(_width - kPaddingX - w, (_grouped ? 2 : 16) - h / 2 - 6, w, h);
}

// Expects the painter to be moved to the row's top left. The hover fill goes first, because it
// covers the whole row and the rest is drawn over it. Card widgets aren't painted here, and the
// action bar has its own method.
void MessageRow::paint(QPainter& p, const HalvoColors& c, RowPictures& pictures, const PaintState& state) const
{
    const RowFonts& f = fonts();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (state.hover > 0) {
        QColor fill = c.surfaceRaised;
        // The hover value scales the fill: 0.5 gives an alpha of 0.2.
        fill.setAlphaF(0.4 * state.hover);
        p.fillRect(QRect(0, 0, _width, _height), fill);
    }

    if (!_grouped) {
        const QString seed = _message.authorId;
        const QString initialsName = avatarName();
        const QPixmap picture = _message.authorAvatarUrl && !_message.authorAvatarUrl->isEmpty()
                                    ? pictures.picture(*_message.authorAvatarUrl, _avatarRect.size(), true, 0)
                                    : QPixmap();
        if (!picture.isNull()) {
            p.drawPixmap(_avatarRect, picture);
        } else {
            drawInitials(p, _avatarRect, seed, initialsName, f.initials);
        }
        p.setFont(f.name);
        p.setPen(QColor::fromRgba(identityColor(_message.authorId)));
        p.drawText(_nameRect, Qt::AlignLeft | Qt::AlignVCenter, _elidedName);
        qreal x = _nameRect.right() + 8;
        // Converting times to the local zone is dear; the text changes only with the day.
        if (const QDate today = state.now.date(); _whenDay != today) {
            _when = formatTimestamp(_createdAt, state.now, _settings.clock24h);
            _whenDay = today;
        }
        const QString& when = _when;
        p.setFont(f.meta);
        p.setPen(c.textMuted);
        const QRectF line(x, _nameRect.top(), _width, _nameRect.height());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, when);
        if (_message.editedAt) {
            x += advance(f.meta, when) + 4;
            p.drawText(QRectF(x, _nameRect.top(), _width, _nameRect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       kEditedMark);
        }
    } else if (!_clockRect.isNull() && (state.hover > 0.5 || _settings.alwaysShowTimestamps)) {
        // A grouped row has no name line, so its time goes in the avatar column, once the hover is
        // past half or when the setting keeps times shown.
        p.setFont(f.clock);
        p.setPen(c.textMuted);
        p.drawText(_clockRect, Qt::AlignCenter, clockText(_createdAt, _settings.clock24h));
    }

    if (!_replyRect.isNull() && _message.replyTo) {
        const Message& replied = *_message.replyTo;
        const qreal mid = _replyRect.center().y() + 0.5;
        p.fillRect(QRectF(_replyRect.left(), mid - 8, 2, 16), c.textMuted);
        if (!_replyAvatar.isNull()) {
            // The address can be read without a check: the constructor sets _replyAvatar only when
            // there is one.
            if (const QPixmap pic = pictures.picture(*replied.authorAvatarUrl, _replyAvatar.size(), true, 0); !pic.isNull()) {
                p.drawPixmap(_replyAvatar, pic);
            } else {
                drawInitials(p, _replyAvatar, replied.authorId, replied.authorDisplayName.value_or(QStringLiteral("?")),
                             f.initials);
            }
        }
        p.setFont(f.smallBold);
        p.setPen(c.textSecondary);
        p.drawText(_replyWhoRect, Qt::AlignLeft | Qt::AlignVCenter, _replyWho);
        p.setFont(f.small);
        p.setPen(c.textSecondary);
        p.drawText(_replyPreviewRect, Qt::AlignLeft | Qt::AlignVCenter, _replyPreview);
    }

    if (_body) {
        QColor selection = c.accent;
        selection.setAlphaF(0.35);
        _body->paint(p, _bodyRect.topLeft(), _bodyOpacity, state.selectionStart, state.selectionEnd, selection);
    }

    if (!_editedRect.isNull()) {
        p.setFont(f.meta);
        p.setPen(c.textMuted);
        p.drawText(_editedRect, Qt::AlignLeft | Qt::AlignVCenter, kEditedMark);
    }

    if (!_failedRect.isNull()) {
        const int y = _failedRect.top();
        Icons::paint(p, QRectF(_failedRect.left(), y + 1, 14, 14), QStringLiteral("error_outline"), c.danger);
        // Walks the line with the same steps as the constructor, so that Retry and Dismiss land
        // inside their press areas.
        qreal x = _failedRect.left() + 14 + 4;
        auto word = [&](const QString& text, const QFont& font, const QColor& color) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(QRectF(x, y, advance(font, text) + 1, kFailedLine), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += advance(font, text) + 8;
        };
        word(QStringLiteral("Failed to send"), f.meta, c.danger);
        word(QStringLiteral("Retry"), f.metaBold, c.accent);
        word(QStringLiteral("·"), f.meta, c.textMuted);
        word(QStringLiteral("Dismiss"), f.metaBold, c.textMuted);
    }

    for (const Piece& piece : _pieces) {
        const Attachment& a = _message.attachments.at(piece.attachment);
        const QRectF box = piece.rect;
        if (piece.image) {
            // The picture comes with its corners cut; only the placeholder is clipped here.
            if (const QPixmap pic = pictures.picture(a.url, piece.rect.size(), false, kPictureCornerRadius);
                !pic.isNull()) {
                p.drawPixmap(piece.rect, pic);
            } else {
                p.save();
                p.setClipPath(roundedPath(box, kPictureCornerRadius));
                p.fillRect(box, c.surfaceHigh);
                Icons::paint(p, QRectF(box.center() - QPointF(12, 12), QSizeF(24, 24)), QStringLiteral("image"),
                             c.textMuted);
                // Ends the rounded clip, which would otherwise hide the parts drawn after this
                // one.
                p.restore();
            }
            continue;
        }
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surfaceRaised);
        // A 1 pixel pen is centred on its path, so the half pixel inset puts the border on whole
        // pixels, inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const qreal iconTop = box.center().y() - kFileIcon / 2.0;
        Icons::paint(p, QRectF(box.left() + kFilePadding, iconTop, kFileIcon, kFileIcon), QStringLiteral("attach_file"),
                     c.accent);
        const qreal tx = box.left() + kFilePadding + kFileIcon + 8;
        const qreal tw = box.right() - kFilePadding - tx;
        const qreal lh = std::ceil(QFontMetricsF(f.small).height());
        p.setFont(f.smallBold);
        p.setPen(c.accent);
        p.drawText(QRectF(tx, box.top() + kFilePadding, tw, lh), Qt::AlignLeft | Qt::AlignVCenter, piece.shownName);
        p.setFont(f.small);
        p.setPen(c.textMuted);
        p.drawText(QRectF(tx, box.top() + kFilePadding + lh, tw, lh), Qt::AlignLeft | Qt::AlignVCenter,
                   formatBytes(a.sizeBytes));
    }

    // A message of thousands of reactions draws only the chips the frame shows.
    const QRectF shownArea = p.hasClipping() ? p.clipBoundingRect() : QRectF();
    for (const Chip& chip : _chips) {
        // Without a clip the area is null and all chips are drawn.
        if (!shownArea.isNull() && !shownArea.intersects(QRectF(chip.rect))) {
            continue;
        }
        if (chip.reaction < 0) {
            // The count of those not shown, or the add chip: the kit's chip, outlined.
            ChipLook look;
            look.outline = Tint::of(&HalvoColors::border);
            look.radius = 12;
            look.font = f.count;
            // The count of the rest has an outline and text but no fill or glyph, which sets it
            // apart from the add chip, which can be pressed.
            if (chip.reaction != kMoreChip) {
                look.fill = Tint::of(&HalvoColors::surfaceRaised);
                look.glyph = QStringLiteral("add");
                look.glyphSize = 14;
            }
            paintChip(p, QRectF(chip.rect), chip.reaction == kMoreChip ? _moreReactions : QString(), look, c);
            continue;
        }
        const QRectF box = QRectF(chip.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const Reaction& r = _message.reactions.at(chip.reaction);
        const bool mine = hasReacted(r, _settings.userId);
        QColor fill = mine ? c.accent : c.surfaceRaised;
        // The user's own reaction is marked by a see-through accent fill, with border and count in
        // the same accent.
        if (mine) {
            fill.setAlphaF(0.3);
        }
        p.setPen(QPen(mine ? c.accent : c.border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 12, 12);
        qreal x = box.left() + 8;
        const QString& text = _chipTexts.at(size_t(chip.reaction));
        // Asked for at the ratio of the device painted on, so that it stays sharp there. The
        // reference is used up before the next chip asks for a picture.
        const QPixmap& emoji = emojiPicture(f.emoji, text, p.device()->devicePixelRatioF());
        // The pixmap counts device pixels; dividing by its ratio gives the logical height needed
        // to centre it.
        const qreal eh = emoji.height() / emoji.devicePixelRatio();
        p.drawPixmap(QPointF(x, box.top() + (box.height() - eh) / 2), emoji);
        // Steps by the measured width and not the pixmap's, which has spare pixels, so the count
        // starts where the constructor made room for it.
        x += emojiWidth(f.emoji, text) + 4;
        p.setFont(f.count);
        p.setPen(mine ? c.accent : c.textSecondary);
        p.drawText(QRectF(x, box.top(), box.right() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   countText(r.count));
    }
}

// The origin is the row's top left in the painter's coordinates. The bar is drawn apart from the
// row because it reaches above it, and a row painted afterwards could cover that part.
void MessageRow::paintActions(QPainter& p, const HalvoColors& c, QPoint origin, RowPart hovered) const
{
    const QRect bar = actionsRect().translated(origin);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The soft shadow: black at 30 %, 2 down, spread over 8.
    for (int i = 4; i >= 1; --i) {
        // Four rounded shapes from the largest to the smallest, with alphas 8, 11, 17 and 34; they
        // overlap, so the shadow darkens towards the bar.
        QColor shadow(0, 0, 0, int(0.3 * 255 / (i * 2.2)));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(QRectF(bar).adjusted(-i, -i + 2, i, i + 2), 6 + i, 6 + i);
    }
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    p.drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // The order must match the glyphs below and the parts in hitTest, which turns a position into
    // an index.
    const RowPart parts[] = {RowPart::actionEmoji, RowPart::actionReply, RowPart::actionMore};
    const char* glyphs[] = {"add_reaction", "reply", "more_horiz"};
    for (int i = 0; i < 3; ++i) {
        const QRect button(bar.left() + kActionsPadding + i * kActionButton, bar.top() + kActionsPadding, kActionButton,
                           kActionButton);
        if (hovered == parts[i]) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.hoverOverlay);
            p.drawRoundedRect(QRectF(button).adjusted(2, 2, -2, -2), 4, 4);
        }
        // Reactions and replies wait for the server's copy of the message.
        const bool enabled = i == 2 || isConfirmed(_message);
        QColor glyph = c.textSecondary;
        // Dimming is for the eye alone: hitTest still reports the button, so what runs the action
        // has to check for itself.
        if (!enabled) {
            glyph.setAlphaF(0.35);
        }
        Icons::paint(p, QRectF(button).adjusted(6, 6, -6, -6), QLatin1String(glyphs[i]), glyph);
    }
    p.restore();
}

// The first match wins, from the bar on top down to the plain row. Parts the message doesn't have
// have null rectangles, which contain no point, so most tests need no check of their own.
RowHit MessageRow::hitTest(QPoint local, bool actionsShown) const
{
    // Tested before the row's height, because the bar reaches above the row, where y is negative.
    if (actionsShown && showsActions()) {
        const QRect bar = actionsRect();
        if (bar.contains(local)) {
            // The padding at the right end would count as a fourth button: with buttons 28 wide
            // the last pixel is 85, and (85 - 1) / 28 is 3, which the clamp brings back to 2.
            const int i = std::clamp((local.x() - bar.left() - kActionsPadding) / kActionButton, 0, 2);
            const RowPart parts[] = {RowPart::actionEmoji, RowPart::actionReply, RowPart::actionMore};
            return {parts[i]};
        }
    }
    // The bottom edge is excluded: y equal to the height is already the next row.
    if (local.y() < 0 || local.y() >= _height) {
        return {};
    }
    if (!_grouped && _avatarRect.contains(local)) {
        return {RowPart::avatar};
    }
    if (!_grouped && _nameRect.toAlignedRect().contains(local)) {
        return {RowPart::authorName};
    }
    if (_retryRect.contains(local)) {
        return {RowPart::retry};
    }
    if (_dismissRect.contains(local)) {
        return {RowPart::dismiss};
    }
    for (const Chip& chip : _chips) {
        // The count of the rest isn't a button, so a point on it falls through to the plain row.
        if (chip.rect.contains(local) && chip.reaction != kMoreChip) {
            return {chip.reaction < 0 ? RowPart::addReaction : RowPart::reaction, chip.reaction};
        }
    }
    for (const Piece& piece : _pieces) {
        if (piece.rect.contains(local)) {
            return {piece.image ? RowPart::image : RowPart::file, piece.attachment};
        }
    }
    for (size_t i = 0; i < _cardRects.size(); ++i) {
        if (_cardRects[i].contains(local)) {
            return {RowPart::card, int(i)};
        }
    }
    if (_body) {
        // An empty text has no width, and a QRectF without width contains nothing; at least 1
        // keeps the body reachable. Space to the right of the text counts as the row.
        const QRectF area(_bodyRect.left(), _bodyRect.top(), std::max<qreal>(_bodyRect.width(), 1), _bodyRect.height());
        if (area.contains(local)) {
            // The document knows its own coordinates only, so the point is moved to the body's top
            // left before it is asked for a link.
            const QPointF inBody = QPointF(local) - _bodyRect.topLeft();
            RowHit hit{RowPart::body};
            hit.link = _body->linkAt(inBody);
            hit.bodyPoint = inBody;
            return hit;
        }
    }
    return {RowPart::row};
}

namespace {

struct LinkPlace {
    QString href;
    QString text;
    QRectF box; // on its first line, in the body's coordinates
};

// Each link of the text with what it shows and its box (a link that wraps is boxed on its
// first line); pieces of one link next to each other are one.
std::vector<LinkPlace> linksOf(const MessageDocument& body)
{
    std::vector<LinkPlace> links;
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A line's position is relative to its block, so the block's own place in the document is
        // added to it below.
        const QPointF origin = body.documentLayout()->blockBoundingRect(block).topLeft();
        // Starts afresh in each block, so the same address in two paragraphs gives two links.
        bool previousWasLink = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty()) {
                previousWasLink = false;
                continue;
            }
            const QString href = format.anchorHref();
            // A change of format splits a link into fragments: "see docs" with "docs" in bold
            // comes as two. The text is joined, while the box stays that of the first fragment.
            if (previousWasLink && links.back().href == href) {
                links.back().text += fragment.text();
                continue;
            }
            previousWasLink = true;
            const int from = fragment.position() - block.position();
            const QTextLine line = layout ? layout->lineForTextPosition(from) : QTextLine();
            if (!line.isValid()) {
                // Nothing was added for this fragment, so the next one must not be joined to the
                // last entry, which belongs to another link or doesn't exist.
                previousWasLink = false;
                continue;
            }
            const int lineEnd = line.textStart() + line.textLength();
            // Cut at the end of the first line: a link from 10 that is 30 long, on a line that
            // ends at 25, is boxed from 10 to 25. The box is at least 4 wide, so there is
            // something to mark.
            const int to = std::min(from + fragment.length(), lineEnd);
            const qreal left = line.cursorToX(from);
            const qreal right = line.cursorToX(to);
            links.push_back({href, fragment.text(),
                             QRectF(origin.x() + left, origin.y() + line.y(), std::max<qreal>(right - left, 4), line.height())});
        }
    }
    return links;
}

} // namespace

// The order here is the order in which the keyboard walks the row, and an item is known by its
// place in this list. Each entry carries the part and index that hitTest would give, so a key
// press can run the same action as a click.
std::vector<RowItem> MessageRow::keyboardItems() const
{
    std::vector<RowItem> items;
    if (!_grouped && !_message.authorId.isEmpty()) {
        items.push_back({RowPart::authorName, -1, {}, _nameRect.toAlignedRect(), shownAuthorName(_message)});
    }
    if (_body) {
        for (const LinkPlace& link : linksOf(*_body)) {
            const QString shown = link.text.trimmed();
            // A link with no visible text is named by its address.
            items.push_back({RowPart::body, -1, link.href, link.box.translated(_bodyRect.topLeft()).toAlignedRect(),
                             shown.isEmpty() ? link.href : shown});
        }
    }
    const auto& kinds = messageCardKinds();
    for (size_t i = 0; i < _cardRects.size(); ++i) {
        // What kind of card: the list names a card built on screen by what it shows.
        const int kind = i < _cards.size() ? _cards[i] : -1;
        // A kind outside the table gets the general name instead of reading past its end.
        items.push_back({RowPart::card, int(i), {}, _cardRects[i],
                         kind >= 0 && kind < int(kinds.size()) ? QString::fromUtf8(kinds[size_t(kind)].label)
                                                               : QStringLiteral("Card")});
    }
    // Each attachment, opened as its link is: a picture by its file's name, a file with its size.
    for (const Piece& piece : _pieces) {
        const Attachment& a = _message.attachments.at(piece.attachment);
        // Uses the full file name, not the shortened one drawn in the box.
        const QString name = piece.image ? QStringLiteral("Picture, %1").arg(shownLine(a.filename))
                                         : QStringLiteral("%1, %2").arg(shownLine(a.filename), formatBytes(a.sizeBytes));
        items.push_back({piece.image ? RowPart::image : RowPart::file, piece.attachment, a.url, piece.rect, name});
    }
    for (const Chip& chip : _chips) {
        if (chip.reaction == kMoreChip) {
            continue; // a count, nothing to press
        }
        if (chip.reaction < 0) {
            items.push_back({RowPart::addReaction, -1, {}, chip.rect, QStringLiteral("Add reaction")});
            continue;
        }
        const Reaction& r = _message.reactions.at(chip.reaction);
        // Reads as the chip's text and its count, with ", reacted" added for the user's own: "ok,
        // 3, reacted".
        QString name = QStringLiteral("%1, %2").arg(_chipTexts.at(size_t(chip.reaction))).arg(r.count);
        if (hasReacted(r, _settings.userId)) {
            name += QStringLiteral(", reacted");
        }
        items.push_back({RowPart::reaction, chip.reaction, {}, chip.rect, name});
    }
    if (!_retryRect.isNull()) {
        items.push_back({RowPart::retry, -1, {}, _retryRect, QStringLiteral("Retry")});
    }
    if (!_dismissRect.isNull()) {
        items.push_back({RowPart::dismiss, -1, {}, _dismissRect, QStringLiteral("Dismiss")});
    }
    return items;
}

// Formats anew for the time given, apart from the text paint keeps for the day.
QString MessageRow::shownTime(const QDateTime& now) const { return formatTimestamp(_createdAt, now, _settings.clock24h); }

// Parts outside the action bar have no tip and give an empty string.
QString MessageRow::toolTip(RowPart part)
{
    switch (part) {
    case RowPart::actionEmoji:
        return QStringLiteral("Add reaction");
    case RowPart::actionReply:
        return QStringLiteral("Reply");
    case RowPart::actionMore:
        return QStringLiteral("More options");
    default:
        return {};
    }
}

} // namespace ostrim::detail
