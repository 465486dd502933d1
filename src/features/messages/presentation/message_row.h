#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "core/theme/halvo_colors.h"
#include "features/messages/presentation/message_document.h"
#include "shared/models/attachment.h"
#include "shared/models/message.h"

class QPainter;

namespace ostrim::detail {

// What a row's look depends on besides its message: the preferences the row reads and the
// signed-in user (own messages, reactions).
struct RowSettings {
    bool clock24h = true;
    bool alwaysShowTimestamps = false;
    bool autoEmbedImages = true;
    int imageEmbedWidth = 400;
    std::optional<QString> userId;
    bool operator==(const RowSettings&) const = default;
};

// Pictures the rows draw (avatars, inline images), ready for their boxes: cut to a circle
// (`round`) or to corners of `cornerRadius`. A null pixmap while one is not loaded yet (the
// row draws its placeholder).
class RowPictures {
public:
    virtual ~RowPictures() = default;
    virtual QPixmap picture(const QString& url, QSize size, bool round, qreal cornerRadius) = 0;
    // The pixel size of a loaded picture, for images whose size the message does not give.
    virtual std::optional<QSize> naturalSize(const QString& url) = 0;
};

// The parts of a row a pointer can be over.
enum class RowPart {
    none,
    row,
    body,
    avatar,
    authorName,
    retry,
    dismiss,
    reaction,
    addReaction,
    image,
    file,
    card,
    actionEmoji,
    actionReply,
    actionMore,
};

struct RowHit {
    RowHit() = default;
    RowHit(RowPart part, int index = -1) : part(part), index(index) {}

    RowPart part = RowPart::none;
    int index = -1;      // the reaction, attachment or card
    QString link;        // a link of the body under the pointer
    QPointF bodyPoint;   // the point in the body's own coordinates
};

// A part of a row that the keyboard reaches from the row (the arrows walk them in reading
// order): the author's name, each link of the text, each card, each reaction chip and the
// add chip, and a failed message's Retry and Dismiss. What a press on it runs is what a click
// on the same part runs.
struct RowItem {
    RowPart part = RowPart::none;
    int index = -1; // the reaction or the card
    QString link;   // the address of a link
    QRect rect;     // in the row's coordinates
    QString name;   // as a screen reader says it
};

// One message laid out at one width: every rectangle the row paints and answers clicks in,
// relative to the row's top-left corner. The list builds these for the rows near the
// viewport only; a row is rebuilt when its message, width, settings or a picture change.
class MessageRow {
public:
    static constexpr int kPaddingX = 16;
    static constexpr int kAvatarColumn = 40;
    static constexpr int kAvatarSize = 36;
    static constexpr int kColumnGap = 12;
    static constexpr int kContentLeft = kPaddingX + kAvatarColumn + kColumnGap;
    static constexpr int kActionButton = 30;
    // The reactions shown as chips, in list order; the rest are counted in one more chip.
    static constexpr int kShownReactions = 100;

    // `cardHeights` gives the height of card i of the message at a width (measured by the
    // list from the card's widget, or its estimate while none exists).
    MessageRow(const Message& message, bool grouped, int width, const RowSettings& settings, const BodyStyle& body,
               RowPictures& pictures, const std::function<int(int card, int width)>& cardHeights);

    const Message& message() const { return _message; }
    bool isGrouped() const { return _grouped; }
    int width() const { return _width; }
    int height() const { return _height; }
    MessageDocument* body() const { return _body.get(); }
    QPointF bodyOrigin() const { return _bodyRect.topLeft(); }
    // Indexes into the card table of the cards this message shows, and their boxes.
    const std::vector<int>& cards() const { return _cards; }
    const std::vector<QRect>& cardRects() const { return _cardRects; }
    // The author line's name (empty for a grouped row) and the name the avatar's initials come from.
    const QString& authorLine() const { return _elidedName; }
    QString avatarName() const { return _message.authorDisplayName.value_or(QStringLiteral("?")); }
    // Each attachment's box, and whether it is drawn as an inline image (else a file card).
    std::vector<std::pair<QRect, bool>> attachmentBoxes() const;
    // The names the file cards show, as drawn.
    QStringList fileNames() const;
    // The hover bar, shown while hovered (never while sending); it may reach above the row.
    bool showsActions() const { return !_message.isSending; }
    QRect actionsRect() const;

    struct PaintState {
        qreal hover = 0;          // 0..1, the eased hover fill
        bool actionsShown = false;
        RowPart pressedAction = RowPart::none;
        int selectionStart = -1;
        int selectionEnd = -1;
        QDateTime now;
    };
    void paint(QPainter& p, const HalvoColors& c, RowPictures& pictures, const PaintState& state) const;
    // The hover bar, painted after every row so no neighbour covers it.
    void paintActions(QPainter& p, const HalvoColors& c, QPoint origin, RowPart hovered) const;

    RowHit hitTest(QPoint local, bool actionsShown) const;
    std::vector<RowItem> keyboardItems() const;
    // The time the author line shows ("Today at 14:05"), as laid out at `now`.
    QString shownTime(const QDateTime& now) const;

    // A tooltip for a part ("Add reaction"), empty for none.
    static QString toolTip(RowPart part);

private:
    struct Chip {
        QRect rect;
        int reaction; // -1 for the add chip, -2 for the count of those not shown
    };
    struct Piece {
        QRect rect;
        int attachment;
        bool image;
        QString shownName; // a file's name elided to its card
    };

    Message _message;
    bool _grouped;
    int _width;
    int _height = 0;
    RowSettings _settings;
    std::unique_ptr<MessageDocument> _body;
    qreal _bodyOpacity = 1;
    QRectF _bodyRect;
    QRect _avatarRect;
    QRectF _nameRect;
    QString _name;
    QString _elidedName;
    QDateTime _createdAt; // local time
    // The author line's time as last painted, and the day it was painted on.
    mutable QString _when;
    mutable QDate _whenDay;
    QRect _replyRect;
    // The replied-to message's avatar box, and its author and text elided to their boxes.
    QRect _replyAvatar;
    QRectF _replyWhoRect;
    QString _replyWho;
    QRectF _replyPreviewRect;
    QString _replyPreview;
    QRect _failedRect;
    QRect _retryRect;
    QRect _dismissRect;
    std::vector<int> _cards;
    std::vector<QRect> _cardRects;
    std::vector<Piece> _pieces;
    std::vector<Chip> _chips;
    // Each reaction's text as its chip shows it: bounded, and cut to the chip's widest.
    std::vector<QString> _chipTexts;
    // "+N" for the reactions past the ones shown; empty when all are.
    QString _moreReactions;
    QRect _clockRect;
    // Where a grouped row says "(edited)", having no author line to say it on.
    QRectF _editedRect;
};

// Where a row's content column starts and how wide it is at a row width.
int contentWidthFor(int rowWidth);

// Whether a row draws the attachment inline as a picture (else as a file card).
bool isImage(const Attachment& a, const RowSettings& s);
// Whether the height of such a picture waits for the picture's own size, the message giving none.
bool needsNaturalSize(const Attachment& a, const RowSettings& s);
// The box such a picture is drawn in, in a content column `columnWidth` wide: its own
// proportions (those the message gives, else its `natural` size once known, else 16:9),
// with no side longer than the embed width, however long and thin it says it is.
QSize imageBox(const Attachment& a, const RowSettings& s, int columnWidth, std::optional<QSize> natural = std::nullopt);

} // namespace ostrim::detail
