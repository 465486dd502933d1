#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>

#include "core/platform/image_loader.h"

class QPainter;

namespace ostrim::detail {

// The font with the colour emoji font asked before the system's fallbacks, which would
// otherwise draw many emoji from a monochrome font.
QFont withColorEmoji(QFont font);

// The corners of a picture in a message, in its text or attached.
inline constexpr qreal kPictureCornerRadius = 8;

// How a message body looks: fonts and colours of the theme.
struct BodyStyle {
    QFont body;
    QFont mono;
    QColor text;
    QColor link;
    QColor codeBackground;  // inline code and code blocks
    QColor quoteBackground;
    QColor quoteBar;
    QColor tableBorder;
    QColor tableHeader;  // the background of a table's first row
    int maxImageWidth = 400;
    // Whether pictures are drawn inline at all; off, each shows as a link to its address.
    bool embedImages = true;
    bool operator==(const BodyStyle&) const = default;
};

// The text of `content` as it reads once rendered, without its Markdown markup (a reply's
// snippet, what a reader says of it).
QString shownTextOf(const QString& content);

// One message body as a text document: GitHub-flavoured Markdown without raw HTML (text
// without any Markdown is taken as plain text, which lays out faster), styled for the
// message list. Resources are never read from disk: images load only from the addresses the
// shared image loader fetches (`onImageLoaded` is called when one arrives and the layout
// has changed), and only while the style embeds them; any other picture shows as a link to
// its address, and every other resource is refused.
class MessageDocument : public QTextDocument {
    Q_OBJECT
public:
    MessageDocument(const QString& content, const BodyStyle& style, QObject* parent = nullptr);

    // Whether the text uses anything that Markdown would render differently from plain text.
    static bool needsMarkdown(const QString& content);
    bool isMarkdown() const { return _markdown; }
    const BodyStyle& style() const { return _style; }

    void layOut(qreal width);
    // The height of the laid-out text, and the width it really takes (shrink-wrapped).
    qreal height() const;
    qreal usedWidth() const;

    // Draws at `origin` with `opacity`; a selection from `selectionStart` to `selectionEnd`
    // (cursor positions) is highlighted when they differ.
    void paint(QPainter& painter, QPointF origin, qreal opacity, int selectionStart = -1, int selectionEnd = -1,
               const QColor& selectionColor = {}) const;

    // The link under a point of the document, or empty.
    QString linkAt(QPointF local) const;
    // The cursor position nearest to a point of the document.
    int positionAt(QPointF local) const;
    QString textBetween(int from, int to) const;
    // The box of the last line, when the text ends in running text (not in code or a table):
    // where a short note can follow it on the same line. Needs a layout.
    std::optional<QRectF> lastLineBox() const;

    // The web addresses of the Markdown images, as written.
    QList<QUrl> imageAddresses() const { return _images.values(); }

    std::function<void()> onImageLoaded;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void applyStyle();
    void styleTables();
    void paintBlockBackgrounds(QPainter& painter) const;
    // The picture at `url` as the body shows it: at most as wide as the body and the style allow.
    PictureSpec shownAs(const QUrl& url) const;

    BodyStyle _style;
    bool _markdown = false;
    // "image:<n>" → the address written in the Markdown. The names in the document carry no
    // path, so nothing in the text machinery ever looks for them as files.
    QHash<QString, QUrl> _images;
};

} // namespace ostrim::detail
