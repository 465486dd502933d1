// The painted message list, its rows and their bodies, offscreen: what a row shows, what its
// body may load and open, and how the list keeps what the user sees while rows change.

#include <algorithm>
#include <functional>

#include <QAccessible>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>

#include "core/platform/image_loader.h"
#include "core/router/dialog_host.h"
#include "core/platform/url_launcher.h"
#include "core/state/state.h"
#include "features/auth/auth_notifier.h"
#include "shared/widgets/icon_menu.h"
#include "features/messages/message_format.h"
#include "features/messages/message_holders.h"
#include "features/messages/presentation/message_actions.h"
#include "features/messages/presentation/message_document.h"
#include "features/messages/presentation/message_list_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "core/a11y_check.h"
#include "core/platform/picture_server.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using detail::MessageRow;
using detail::RowPart;

namespace {

DateTime minutesAgo(int minutes)
{
    return DateTime::fromQDateTime(QDateTime::currentDateTime().addSecs(-60LL * minutes));
}

Message message(const QString& id, const QString& author, const QString& content, int minutes = 0)
{
    Message m;
    m.id = id;
    m.channelId = QStringLiteral("c1");
    m.authorId = author;
    m.authorDisplayName = author;
    m.content = content;
    m.createdAt = minutesAgo(minutes);
    return m;
}

// n messages, newest first, from alternating authors (so none is grouped), ids from `first`.
QList<Message> history(int n, int first = 0)
{
    QList<Message> list;
    for (int i = first; i < first + n; ++i) {
        list << message(QString::number(i), i % 2 ? QStringLiteral("a") : QStringLiteral("b"),
                        QStringLiteral("Message number %1").arg(i), 10 * i);
    }
    return list;
}

struct NoPictures : detail::RowPictures {
    QPixmap picture(const QString&, QSize, bool, qreal) override { return {}; }
    std::optional<QSize> naturalSize(const QString&) override { return std::nullopt; }
};

detail::BodyStyle style()
{
    detail::BodyStyle s;
    s.body = QFont(QStringLiteral("Inter"));
    s.body.setPixelSize(13);
    s.mono = QFont(QStringLiteral("monospace"));
    s.codeBackground = QColor(1, 2, 3);
    s.link = QColor(4, 5, 6);
    s.text = QColor(220, 221, 222);
    s.tableBorder = QColor(7, 8, 9);
    s.tableHeader = QColor(10, 11, 12);
    return s;
}

MessageRow row(const Message& m, bool grouped = false, detail::RowSettings settings = {})
{
    NoPictures pictures;
    return MessageRow(m, grouped, 700, settings, style(), pictures, {});
}

QImage paint(const MessageRow& r, qreal hover)
{
    QImage image(r.width(), r.height(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    NoPictures pictures;
    MessageRow::PaintState state;
    state.hover = hover;
    state.now = QDateTime::currentDateTime();
    r.paint(p, HalvoColors::dark(), pictures, state);
    return image;
}

class RecordingLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// A list in a shown window over a container of its own.
struct ListFixture {
    state::Container c;
    test::ThemedWindow window{HalvoColors::dark(), QSize(700, 500)};
    MessageListView* list = window.add(new MessageListView(c, QStringLiteral("c1")));

    explicit ListFixture(const QList<Message>& messages)
    {
        list->setFixedSize(700, 500);
        list->setMessages(messages);
        if (!window.show()) {
            qFatal("no window");
        }
    }
    // Where a row's top is now, found by its message id.
    int topOf(const QString& id) const
    {
        for (int i = 0; i < list->messages().size(); ++i) {
            if (list->messages().at(i).id == id) {
                return list->rowRect(i).top();
            }
        }
        return INT_MIN;
    }
    QString idAtMiddle() const { return list->messages().at(list->rowAt(QPoint(100, 250))).id; }
    // The keyboard comes to the list as a user's Tab brings it, from a field before it.
    bool tabIn()
    {
        auto* field = new QLineEdit(window.window.get());
        field->show();
        field->setFocus(Qt::OtherFocusReason);
        test::press(Qt::Key_Tab);
        return QApplication::focusWidget() == list;
    }
};

// Whether a row's accessible name is the author's, then the time, then the text.
bool spoken(const QString& name, const char* author, const char* text)
{
    return name.startsWith(QLatin1String(author) + QLatin1String(", ")) && name.endsWith(QStringLiteral(": ") + QLatin1String(text));
}

using Change = std::function<void(Message&)>;

// Pictures from a server that answers when told, through a loader of the test's own.
struct ServedPictures {
    test::PictureServer server;
    QTemporaryDir cache;
    ImageLoader loader{cache.path()};
    ServedPictures()
    {
        loader.setSources(PictureSources(QUrl(server.url(QStringLiteral("/"))), {}));
        ImageLoader::setShared(&loader);
    }
    ~ServedPictures() { ImageLoader::setShared(nullptr); }
};

Message withPicture(Message m, const QString& url, std::optional<int> width = {}, std::optional<int> height = {})
{
    m.attachments = {{QStringLiteral("a") + m.id, QStringLiteral("shot.png"), QStringLiteral("image/png"), 1000, url,
                      width, height}};
    return m;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class MessageListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void authorLine_data()
    {
        QTest::addColumn<std::optional<QString>>("display");
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("initialsFrom");
        QTest::newRow("display name") << std::optional<QString>("Ada L") << std::optional<QString>("ada") << "Ada L"
                                      << "Ada L";
        QTest::newRow("username only") << std::optional<QString>() << std::optional<QString>("ada") << "ada" << "?";
        QTest::newRow("no name") << std::optional<QString>() << std::optional<QString>() << "Unknown" << "?";
    }
    void authorLine()
    {
        QFETCH(std::optional<QString>, display);
        QFETCH(std::optional<QString>, user);
        QFETCH(QString, line);
        QFETCH(QString, initialsFrom);
        Message m = message("1", "u", "hi");
        m.authorDisplayName = display;
        m.authorUsername = user;
        QCOMPARE(row(m).authorLine(), line);
        QCOMPARE(row(m).avatarName(), initialsFrom);
        QCOMPARE(row(m, true).authorLine(), QString());
    }

    // A grouped row shows its clock in the left column while hovered, or always by preference.
    void groupedClock_data()
    {
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("differs");
        QTest::newRow("on hover") << false << true;
        QTest::newRow("always") << true << false;
    }
    void groupedClock()
    {
        QFETCH(bool, always);
        QFETCH(bool, differs);
        detail::RowSettings settings;
        settings.alwaysShowTimestamps = always;
        const MessageRow r = row(message("1", "u", "hi"), true, settings);
        const QRect column(MessageRow::kPaddingX, 0, MessageRow::kAvatarColumn, r.height());
        // Hovered versus not, with the hover fill painted over the whole row in both.
        QImage a = paint(r, 1.0);
        QImage b(r.width(), r.height(), QImage::Format_ARGB32);
        b.fill(Qt::black);
        {
            QPainter p(&b);
            NoPictures pictures;
            MessageRow::PaintState state;
            state.now = QDateTime::currentDateTime();
            QColor fill = HalvoColors::dark().surfaceRaised;
            fill.setAlphaF(0.4);
            p.fillRect(b.rect(), fill);
            state.hover = 0;
            r.paint(p, HalvoColors::dark(), pictures, state);
        }
        QCOMPARE(a.copy(column) != b.copy(column), differs);
        // Not hovered: the clock shows only by preference.
        const QImage idle = paint(r, 0);
        const QImage plain = paint(row(message("1", "u", "hi"), true, {}), 0);
        QCOMPARE(idle.copy(column) != plain.copy(column), always);
    }

    void cardsTakeThePlaceOfTheText_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("body");
        QTest::newRow("sent") << false << false;
        QTest::newRow("failed") << true << true;
    }
    void cardsTakeThePlaceOfTheText()
    {
        QFETCH(bool, failed);
        QFETCH(bool, body);
        Message m = message("1", "u", "pushed 2 commits");
        m.metadata = QJsonObject{{"kind", "event"}, {"event", "push"}};
        m.isFailed = failed;
        m.nonce = QStringLiteral("n");
        const MessageRow r = row(m);
        QCOMPARE(r.cards(), std::vector<int>{0});
        QCOMPARE(r.body() != nullptr, body);
    }

    void attachments_data()
    {
        QTest::addColumn<bool>("embed");
        QTest::addColumn<std::optional<qint64>>("width");
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("shownWidth");
        QTest::newRow("wide image") << true << std::optional<qint64>(1200) << true << 400;
        QTest::newRow("narrow image") << true << std::optional<qint64>(300) << true << 300;
        QTest::newRow("no width") << true << std::optional<qint64>() << true << 300;
        QTest::newRow("embedding off") << false << std::optional<qint64>(300) << false << -1;
    }
    void attachments()
    {
        QFETCH(bool, embed);
        QFETCH(std::optional<qint64>, width);
        QFETCH(bool, image);
        QFETCH(int, shownWidth);
        Message m = message("1", "u", "look");
        m.attachments = {{"a", "p.png", "image/png", 2048, "https://h/p.png", width, width ? std::optional<qint64>(*width / 2)
                                                                                          : std::nullopt}};
        detail::RowSettings settings;
        settings.autoEmbedImages = embed;
        const auto boxes = row(m, false, settings).attachmentBoxes();
        QCOMPARE(boxes.size(), size_t(1));
        QCOMPARE(boxes.front().second, image);
        if (image) {
            QCOMPARE(boxes.front().first.width(), shownWidth);
        }
    }

    // Whatever a reaction's text, its chip stays inside the row and says a bounded name.
    void aReactionChipStaysWithinTheRow_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one emoji") << QStringLiteral("\U0001F44D") << false;
        QTest::newRow("a word wider than the row") << QString(300, QLatin1Char('w')) << true;
        QTest::newRow("a million letters") << QString(1000000, QLatin1Char('x')) << true;
        QString faces;
        for (int i = 0; i < 500000; ++i) {
            faces += QStringLiteral("\U0001F600");
        }
        QTest::newRow("half a million emoji") << faces << true;
    }
    void aReactionChipStaysWithinTheRow()
    {
        QFETCH(QString, emoji);
        QFETCH(bool, cut);
        Message m = message("1", "u", "hi");
        m.reactions = {{emoji, 7, false, {}}, {QStringLiteral("\U0001F389"), 1, false, {}}};
        const MessageRow r = row(m);
        QStringList chips;
        for (const detail::RowItem& item : r.keyboardItems()) {
            if (item.part != RowPart::reaction) {
                continue;
            }
            chips << item.name;
            QVERIFY2(item.rect.left() >= MessageRow::kContentLeft && item.rect.right() < r.width() - MessageRow::kPaddingX,
                     qPrintable(QStringLiteral("chip at %1..%2").arg(item.rect.left()).arg(item.rect.right())));
        }
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips.first() == emoji + QStringLiteral(", 7"), !cut);
        QVERIFY(chips.first().size() <= 1100);
        QVERIFY(chips.first().endsWith(QStringLiteral(", 7")));
        QCOMPARE(chips.last(), QStringLiteral("\U0001F389, 1"));
        QVERIFY(!paint(r, 1).isNull());
    }

    // A message of many reactions shows the first ones as chips and counts the rest in one
    // more chip, which presses nothing: its size no longer grows with the reactions past them.
    void manyReactionsShowTheFirstAndCountTheRest_data()
    {
        QTest::addColumn<int>("reactions");
        QTest::newRow("as many as are shown") << MessageRow::kShownReactions;
        QTest::newRow("one more") << MessageRow::kShownReactions + 1;
        QTest::newRow("ten thousand") << 10000;
    }
    void manyReactionsShowTheFirstAndCountTheRest()
    {
        QFETCH(int, reactions);
        const auto withReactions = [](int count) {
            Message m = message("1", "u", "hi");
            for (int i = 0; i < count; ++i) {
                m.reactions.append({QStringLiteral("r%1").arg(i), 1, false, {}});
            }
            return m;
        };
        const auto chipsOf = [](const MessageRow& r, QRect* lastChip, QRect* add) {
            QStringList chips;
            for (const detail::RowItem& item : r.keyboardItems()) {
                if (item.part == RowPart::reaction) {
                    chips << item.name;
                    *lastChip = item.rect;
                } else if (item.part == RowPart::addReaction) {
                    *add = item.rect;
                }
            }
            return chips;
        };
        const MessageRow r = row(withReactions(reactions));
        QRect lastChip, add, addWhenAllShown, unused;
        const QStringList chips = chipsOf(r, &lastChip, &add);
        chipsOf(row(withReactions(MessageRow::kShownReactions)), &unused, &addWhenAllShown);
        QCOMPARE(chips.size(), MessageRow::kShownReactions);
        QCOMPARE(chips.last(), QStringLiteral("r%1, 1").arg(MessageRow::kShownReactions - 1));
        const bool counted = reactions > MessageRow::kShownReactions;
        // The count stands between the last chip shown and the add chip.
        QCOMPARE(add != addWhenAllShown, counted);
        if (counted) {
            const QPoint onCount = add.left() > MessageRow::kContentLeft
                                       ? QPoint(add.left() - 14, add.center().y())
                                       : QPoint(lastChip.right() + 14, lastChip.center().y());
            const detail::RowHit hit = r.hitTest(onCount, false);
            QVERIFY(hit.part != RowPart::reaction && hit.part != RowPart::addReaction);
            QCOMPARE(r.height(), row(withReactions(MessageRow::kShownReactions + 1)).height());
        }
        QVERIFY(!paint(r, 1).isNull());
    }

    // A message whose time could not be read shows no time, and no neighbour groups with it.
    void aMessageWithoutATimeShowsNone()
    {
        Message m = message("1", "u", "hi");
        m.createdAt = std::nullopt;
        const MessageRow r = row(m);
        QCOMPARE(r.shownTime(QDateTime::currentDateTime()), QString());
        QVERIFY(!paint(r, 1).isNull());
        const Message above = message("0", "u", "before", 1);
        QVERIFY(!isGroupedAt(MessageList{m, above}, 0, true, 5));
        QVERIFY(isGroupedAt(MessageList{message("2", "u", "now"), above}, 0, true, 5));
    }

    // A file's name shows the marks that would turn it round as what they are, so that it
    // cannot pass for another name, and is set apart from what follows it.
    void fileNamesShowTheirDirectionMarks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "notes.txt" << "notes.txt";
        QTest::newRow("right-to-left override") << "invoice\u202Egpj.exe" << "invoice[U+202E]gpj.exe";
        QTest::newRow("isolates of its own") << "a\u2067b\u2069.txt" << "a[U+2067]b[U+2069].txt";
        QTest::newRow("right-to-left letters") << "\u05E9\u05DC\u05D5\u05DD.txt" << "\u2068\u05E9\u05DC\u05D5\u05DD.txt\u2069";
    }
    void fileNamesShowTheirDirectionMarks()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Message m = message("1", "mallory", "see");
        m.attachments = {{"f", name, "application/octet-stream", 2048, "https://h/f.bin", std::nullopt, std::nullopt}};
        QCOMPARE(row(m, false).fileNames(), QStringList{shown});
        if (QTest::currentDataTag() == QLatin1String("right-to-left override")) {
            ListFixture f({m});
            test::grabInBothThemes(f.window.window.get(), QStringLiteral("message-file-direction-marks"));
        }
    }

    void noHoverBarWhileSending()
    {
        Message m = message("optimistic_n", "u", "hi");
        m.nonce = QStringLiteral("n");
        m.isSending = true;
        QVERIFY(!row(m).showsActions());
        m.isSending = false;
        m.isFailed = true;
        QVERIFY(row(m).showsActions());
        QCOMPARE(row(m).hitTest(row(m).actionsRect().center(), true).part, RowPart::actionReply);
    }

    void bodyIsPlainMarkdownWithoutHtml()
    {
        detail::MessageDocument doc(QStringLiteral("<b>bold</b> and `code` and [a](https://x.test)"), style());
        QVERIFY(doc.isMarkdown());
        QVERIFY(doc.toPlainText().contains(QStringLiteral("<b>bold</b>")));
        bool sawCode = false;
        bool sawLink = false;
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (it.fragment().text() == QLatin1String("code")) {
                sawCode = f.fontFixedPitch() && f.background().color() == style().codeBackground;
            }
            if (f.isAnchor()) {
                sawLink = f.anchorHref() == QLatin1String("https://x.test") && f.foreground().color() == style().link;
            }
        }
        QVERIFY(sawCode);
        QVERIFY(sawLink);
        QVERIFY(!detail::MessageDocument::needsMarkdown(QStringLiteral("just words, nothing else")));
    }

    // Emphasis reads as emphasis, with underscores as with asterisks; only links are underlined.
    void emphasisIsItalicOrBold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("bold");
        QTest::newRow("_word_") << "an _important_ word" << "important" << true << false;
        QTest::newRow("*word*") << "an *important* word" << "important" << true << false;
        QTest::newRow("__word__") << "a __strong__ word" << "strong" << false << true;
        QTest::newRow("**word**") << "a **strong** word" << "strong" << false << true;
        QTest::newRow("inside a name") << "call snake_case_name now" << "snake_case_name" << false << false;
    }
    void emphasisIsItalicOrBold()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, italic);
        QFETCH(bool, bold);
        detail::MessageDocument doc(text, style());
        QVERIFY(doc.isMarkdown());
        bool found = false;
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().contains(word)) {
                found = true;
                const QTextCharFormat f = fragment.charFormat();
                QCOMPARE(f.fontItalic(), italic);
                QCOMPARE(f.fontWeight() >= QFont::Bold, bold);
                QVERIFY(!f.fontUnderline());
            }
        }
        QVERIFY2(found, qPrintable(doc.toPlainText()));
    }

    void codeBlockLinesWrapInsideTheirBox_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("a long line of words") << QStringLiteral("const auto value = compute(first, second); ").repeated(8);
        QTest::newRow("one long word") << QStringLiteral("x").repeated(300);
        QTest::newRow("a long line among short ones")
            << QStringLiteral("int a = 1;\n") + QStringLiteral("call(argument) + ").repeated(12) + QStringLiteral("\nreturn a;");
    }
    // A code line longer than the row wraps inside the block's box, and the box grows with it:
    // every line of the code is drawn within the row and on the box's background.
    void codeBlockLinesWrapInsideTheirBox()
    {
        QFETCH(QString, code);
        const MessageRow r = row(message("1", "u", QStringLiteral("look:\n```\n") + code + QStringLiteral("\n```")));
        const QImage image = paint(r, 0);
        const detail::MessageDocument* body = r.body();
        QVERIFY(body);
        int codeLines = 0;
        for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
            if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeFence)) {
                continue;
            }
            const QRectF b = body->documentLayout()->blockBoundingRect(block);
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                const QTextLine line = block.layout()->lineAt(i);
                ++codeLines;
                const QPointF at = r.bodyOrigin() + b.topLeft() + line.position();
                QVERIFY2(at.x() + line.naturalTextWidth() <= r.bodyOrigin().x() + body->textWidth() + 0.5,
                         qPrintable(QStringLiteral("line %1 ends at %2").arg(i).arg(at.x() + line.naturalTextWidth())));
                // The box's colour at the left of each line, inside the box's padding.
                const QPoint inBox(int(r.bodyOrigin().x()) + 3, int(at.y() + line.height() / 2));
                QCOMPARE(image.pixelColor(inBox), style().codeBackground);
            }
        }
        QVERIFY2(codeLines >= code.count(QLatin1Char('\n')) + 2, qPrintable(QString::number(codeLines)));
    }

    void typedLineBreaksAreKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two lines") << "first line\nsecond line" << "first line\nsecond line";
        QTest::newRow("three lines with emphasis") << "**one**\n_two_\nthree" << "one\ntwo\nthree";
        QTest::newRow("a blank line between") << "one\n\ntwo" << "one\ntwo";
        QTest::newRow("in a quote") << "> one\n> two" << "one\ntwo";
        QTest::newRow("list items") << "- one\n- two" << "one\ntwo";
        QTest::newRow("a break typed as Markdown") << "one  \ntwo" << "one\ntwo";
        QTest::newRow("a break typed with a backslash") << "one\\\ntwo" << "one\ntwo";
        QTest::newRow("code keeps its lines as typed") << "```\nx = 1\ny = 2\n```\nafter\nend"
                                                       << "x = 1\ny = 2\nafter\nend";
        QTest::newRow("inline code of three backticks") << "```a``` one\ntwo" << "a one\ntwo";
        QTest::newRow("lines from another system") << "one\r\ntwo" << "one\ntwo";
    }
    // A message typed on several lines (Shift+Enter) shows on as many: a single line break
    // is kept, not joined into a space as Markdown joins the lines of a paragraph.
    void typedLineBreaksAreKept()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const MessageRow r = row(message("1", "u", typed));
        QCOMPARE(r.body()->toPlainText(), shown);
    }

    void tablesAreDrawnInTheTheme_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::newRow("with outer pipes") << "| Name | Size |\n|---|---|\n| a | 1 |\n| b | 2 |" << 3;
        QTest::newRow("without outer pipes") << "Name | Size\n--- | ---\na | 1" << 2;
        QTest::newRow("after a line of text") << "the sizes:\n\n| Name | Size |\n|:--|--:|\n| a | 1 |" << 2;
    }
    // A Markdown table is a table in the theme's colours: its lines in the border colour, its
    // head row on a background of its own, and room around each cell's text.
    void tablesAreDrawnInTheTheme()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        const MessageRow r = row(message("1", "u", typed));
        const QImage image = paint(r, 0);
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            image.save(dir + QStringLiteral("/table-row-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        }
        const detail::MessageDocument* body = r.body();
        QVERIFY(body);
        QTextTable* table = nullptr;
        for (QTextFrame* frame : body->rootFrame()->childFrames()) {
            table = table ? table : qobject_cast<QTextTable*>(frame);
        }
        QVERIFY(table);
        QCOMPARE(table->rows(), rows);
        QCOMPARE(table->columns(), 2);
        const QTextTableFormat format = table->format();
        QCOMPARE(format.borderBrush().color(), style().tableBorder);
        QCOMPARE(format.borderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QVERIFY(format.cellPadding() >= 4);

        // The head row's background, seen on the drawn row just inside its first cell.
        const QTextTableCell head = table->cellAt(0, 0);
        const QRectF headBlock = body->documentLayout()->blockBoundingRect(head.firstCursorPosition().block());
        const QPoint inHead = (r.bodyOrigin() + headBlock.topLeft() + QPointF(-2, headBlock.height() / 2)).toPoint();
        QCOMPARE(image.pixelColor(inHead), style().tableHeader);
        // A body cell is not on it.
        const QTextTableCell cell = table->cellAt(1, 0);
        const QRectF cellBlock = body->documentLayout()->blockBoundingRect(cell.firstCursorPosition().block());
        const QPoint inCell = (r.bodyOrigin() + cellBlock.topLeft() + QPointF(-2, cellBlock.height() / 2)).toPoint();
        QVERIFY(image.pixelColor(inCell) != style().tableHeader);
    }

    void aGroupedRowSaysItWasEdited_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("below");  // no room after the last line: on a line of its own
        QTest::newRow("a short line") << "fixed the typo" << false;
        QTest::newRow("several lines") << "first line\nsecond line\nthird" << false;
        QString full;
        for (QString next = QStringLiteral("word"); row(message("1", "u", next), true).body()->begin().layout()->lineCount() == 1;
             next += QStringLiteral(" word")) {
            full = next;
        }
        QTest::newRow("a line as wide as the row") << full << true;
        QTest::newRow("ends in code") << "run:\n```\nscripts/test.sh\n```" << true;
        QTest::newRow("ends in a table") << "sizes:\n\n| a | b |\n|---|---|\n| 1 | 2 |" << true;
    }
    // A message sent just after another by the same author shows "(edited)" as the first of
    // them does: after its text, or below it when the last line leaves no room.
    void aGroupedRowSaysItWasEdited()
    {
        QFETCH(QString, content);
        QFETCH(bool, below);
        const Message plain = message("1", "u", content);
        Message edited = plain;
        edited.editedAt = edited.createdAt;
        const MessageRow before = row(plain, true);
        const MessageRow after = row(edited, true);
        const QImage was = paint(before, 0);
        const QImage is = paint(after, 0);
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            is.save(dir + QStringLiteral("/edited-grouped-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
        }
        // What the edited row draws that the other does not: the word, in the muted colour.
        QRect added;
        for (int y = 0; y < is.height(); ++y) {
            for (int x = 0; x < is.width(); ++x) {
                const QColor c = is.pixelColor(x, y);
                if (c != (y < was.height() ? was.pixelColor(x, y) : QColor(Qt::black))) {
                    added |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY2(added.width() > 20 && added.height() > 5, qPrintable(QStringLiteral("%1x%2").arg(added.width()).arg(added.height())));
        const QRectF text(after.bodyOrigin(), QSizeF(after.body()->usedWidth(), after.body()->height()));
        QVERIFY(added.right() < after.width());
        if (below) {
            QVERIFY2(added.top() >= text.bottom() - 1, qPrintable(QStringLiteral("%1 < %2").arg(added.top()).arg(text.bottom())));
            QVERIFY(after.height() > before.height());
        } else {
            // On the last line, after its end.
            const QTextBlock last = after.body()->lastBlock();
            const QTextLine line = last.layout()->lineAt(last.layout()->lineCount() - 1);
            const QRectF lastLine = after.body()->documentLayout()->blockBoundingRect(last).translated(after.bodyOrigin());
            QVERIFY2(added.left() >= lastLine.left() + line.naturalTextWidth(),
                     qPrintable(QStringLiteral("%1 < %2").arg(added.left()).arg(lastLine.left() + line.naturalTextWidth())));
            QVERIFY(added.top() >= lastLine.top() + line.y() - 1 && added.bottom() <= lastLine.top() + line.y() + line.height() + 1);
            QCOMPARE(after.height(), before.height());
        }
    }

    // A done task and an open one look different in a row of the list: the box of the done one
    // is marked, the open one's is empty.
    void taskItemsShowWhetherTheyAreDone()
    {
        const MessageRow r = row(message("1", "u", QStringLiteral("- [x] done\n- [ ] open")));
        const QImage image = paint(r, 0);
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            image.save(dir + QStringLiteral("/task-row.png"));
        }
        // The marker of each item: the space left of its text, in the row's picture.
        const detail::MessageDocument* body = r.body();
        QVERIFY(body);
        QList<QImage> markers;
        for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
            const QRectF b = body->documentLayout()->blockBoundingRect(block);
            const QPointF at = r.bodyOrigin() + b.topLeft();
            const qreal textLeft = block.layout()->lineAt(0).x();
            markers << image.copy(QRectF(at.x() - 4, at.y(), textLeft + 4, b.height()).toRect());
        }
        QCOMPARE(markers.size(), 2);
        QVERIFY(markers[0] != markers[1]);
    }

    // Images load only from the web: a file, an absolute path or a relative name is never read.
    void bodyImagesNeverComeFromDisk()
    {
        QTemporaryDir dir;
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("local.png")));
        // The backend's own address (nothing listens there): the only picture loaded.
        ImageLoader loader(dir.filePath("cache"));
        loader.setSources(PictureSources(QUrl("http://127.0.0.1:1/api"), {}));
        ImageLoader::setShared(&loader);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString text = QStringLiteral("![a](local.png) ![b](file://%1) ![c](%1) ![d](http://127.0.0.1:1/d.png)")
                                 .arg(dir.filePath("local.png"));
        detail::MessageDocument doc(text, style());
        doc.layOut(500);
        int images = 0;
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                ++images;
                const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
                QCOMPARE(shown.size(), QSize(1, 1));
            }
        }
        QDir::setCurrent(previous);
        ImageLoader::setShared(nullptr);
        // The others are words: no link leads to a file either.
        QCOMPARE(images, 1);
        QCOMPARE(doc.imageAddresses(), QList<QUrl>{QUrl("http://127.0.0.1:1/d.png")});
        QVERIFY(doc.toPlainText().contains(QLatin1String("a b c")));
        QVERIFY(doc.linkAt(QPointF(2, 6)).isEmpty());
    }

    // A picture in a message's text, from another author, loads only from the backend's own
    // address and only while pictures are drawn inline; any other shows as a link to its
    // address, which the client does not fetch and a click opens in the browser.
    void bodyPicturesLoadOnlyFromTheirSources_data()
    {
        QTest::addColumn<bool>("fromBackend");
        QTest::addColumn<bool>("embed");
        QTest::addColumn<bool>("loads");
        QTest::newRow("the backend's") << true << true << true;
        QTest::newRow("another service on this machine") << false << true << false;
        QTest::newRow("the backend's, pictures off") << true << false << false;
    }
    void bodyPicturesLoadOnlyFromTheirSources()
    {
        QFETCH(bool, fromBackend);
        QFETCH(bool, embed);
        QFETCH(bool, loads);
        ServedPictures pictures;
        test::PictureServer other;
        pictures.server.add("/p.png", filled(QSize(60, 40), Qt::red));
        other.add("/p.png", filled(QSize(60, 40), Qt::red));
        const QString address = (fromBackend ? pictures.server : other).url("/p.png");
        auto launcher = std::make_shared<RecordingLauncher>();
        // The preference is read before the message is first shown.
        ListFixture f({});
        f.c.read(urlLauncherProvider.ref()).set(launcher);
        detail::RowSettings settings;
        settings.autoEmbedImages = embed;
        f.list->setSettings(settings);
        f.list->setMessages({message("1", "mallory", QStringLiteral("![look](%1)").arg(address))});
        QCoreApplication::processEvents();
        const MessageRow* r = f.list->rowLayout(0);
        QVERIFY(r && r->body());
        const QPoint at = f.list->rowRect(0).topLeft() + r->bodyOrigin().toPoint() + QPoint(4, 6);
        if (loads) {
            QTRY_COMPARE(pictures.server.held(), QStringList{"/p.png"});
            pictures.server.release();
            QTRY_VERIFY(test::near(test::pixelAt(f.list->viewport(), at), Qt::red));
        } else {
            QCOMPARE(r->body()->linkAt(QPointF(4, 6)), address);
            if (!fromBackend) {
                test::grabInBothThemes(f.window.window.get(), QStringLiteral("message-picture-as-link"));
            }
            // Painted and laid out again: still nothing asked for.
            f.list->viewport()->repaint();
            QCoreApplication::processEvents();
            QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(launcher->opened, QStringList{address});
        }
        QCOMPARE(other.requests("/p.png"), 0);
        QCOMPARE(pictures.server.requests("/p.png"), loads ? 1 : 0);
    }

    // A link shows where it really goes on hover and to a screen reader, and when the text a
    // reader takes for an address names another host, a click asks first, showing that host.
    void linksSayWhereTheyGo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("answer"); // empty: no question; else the button pressed
        QTest::addColumn<bool>("opened");
        QTest::newRow("its own address") << "https://example.com/a" << "https://example.com/a" << "" << true;
        QTest::newRow("words") << "the notes" << "https://example.com/a" << "" << true;
        QTest::newRow("another address, opened") << "https://ostrim.app/login" << "http://127.0.0.1:9/x" << "Open" << true;
        QTest::newRow("another address, cancelled") << "https://ostrim.app/login" << "http://127.0.0.1:9/x" << "Cancel" << false;
        QTest::newRow("a bare name") << "ostrim.app" << "https://0strim.app/" << "Cancel" << false;
        QTest::newRow("a look-alike name") << "ostrim.app" << "https://\u043Estrim.app/" << "Cancel" << false;
        QTest::newRow("the same site, with www") << "www.example.com" << "https://example.com/" << "" << true;
    }
    void linksSayWhereTheyGo()
    {
        QFETCH(QString, text);
        QFETCH(QString, href);
        QFETCH(QString, answer);
        QFETCH(bool, opened);
        auto launcher = std::make_shared<RecordingLauncher>();
        ListFixture f({message("1", "mallory", QStringLiteral("[%1](%2)").arg(text, href))});
        DialogHost::install(f.window.window.get());
        f.c.read(urlLauncherProvider.ref()).set(launcher);
        const MessageRow* r = f.list->rowLayout(0);
        QVERIFY(r);
        const QPoint at = f.list->rowRect(0).topLeft() + r->bodyOrigin().toPoint() + QPoint(4, 6);
        const QString destination = QUrl(href).toDisplayString(QUrl::EncodeUnicode);

        QTest::mouseMove(f.list->viewport(), at);
        QHelpEvent hover(QEvent::ToolTip, at, f.list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.list->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), destination.toHtmlEscaped());
        QToolTip::hideText();

        // A screen reader hears where it goes.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QAccessibleInterface* link = nullptr;
        for (int i = 0; list && i < list->childCount(); ++i) {
            for (int j = 0; j < list->child(i)->childCount(); ++j) {
                if (list->child(i)->child(j)->role() == QAccessible::Link) {
                    link = list->child(i)->child(j);
                }
            }
        }
        QVERIFY(link);
        QCOMPARE(link->text(QAccessible::Description), QStringLiteral("Link to ") + destination);

        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, at);
        DialogHost* host = DialogHost::forContext(f.list);
        if (answer.isEmpty()) {
            QVERIFY(!host->topRoute());
        } else {
            QTRY_VERIFY(host->topRoute());
            auto* dialog = qobject_cast<AppDialog*>(host->topRoute()->content());
            QVERIFY(dialog);
            bool namesHost = false;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                namesHost |= label->text().contains(QUrl(href).host(QUrl::FullyEncoded));
            }
            QVERIFY(namesHost);
            if (QTest::currentDataTag() == QLatin1String("another address, opened")) {
                test::grabInBothThemes(f.window.window.get(), QStringLiteral("message-link-question"));
            }
            AppDialogAction* button = nullptr;
            for (AppDialogAction* a : dialog->findChildren<AppDialogAction*>()) {
                if (a->label() == answer) {
                    button = a;
                }
            }
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(!host->topRoute());
        }
        QTRY_COMPARE(launcher->opened, opened ? QStringList{QUrl(href).toString()} : QStringList{});
    }

    void linksOpenOnlyOnTheWeb_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "docs/a.html" << false;
    }
    void linksOpenOnlyOnTheWeb()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        auto launcher = std::make_shared<RecordingLauncher>();
        ListFixture f({message("1", "u", QStringLiteral("[here](%1)").arg(href))});
        f.c.read(urlLauncherProvider.ref()).set(launcher);
        const MessageRow* r = f.list->rowLayout(0);
        QVERIFY(r);
        const QPoint at = f.list->rowRect(0).topLeft() + r->bodyOrigin().toPoint() + QPoint(4, 6);
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(launcher->opened, opened ? QStringList{href} : QStringList{});
    }

    void menuOffersEditAndDeleteForOwnMessages_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("own") << "me" << true << QStringList{"Copy text", "Edit message", "Delete message"};
        QTest::newRow("own, not sent yet") << "me" << false << QStringList{"Copy text", "Delete message"};
        QTest::newRow("someone else's") << "them" << true << QStringList{"Copy text"};
        QTest::newRow("no author") << "" << true << QStringList{"Copy text"};
    }
    void menuOffersEditAndDeleteForOwnMessages()
    {
        QFETCH(QString, author);
        QFETCH(bool, confirmed);
        QFETCH(QStringList, entries);
        state::Container c;
        User me;
        me.id = QStringLiteral("me");
        c.read(authStateProvider.ref()).setData(AuthState::signedIn(me));
        QWidget context;
        Message m = message(confirmed ? "1" : "optimistic_n", author, "hi");
        m.isFailed = !confirmed;
        m.nonce = QStringLiteral("n");
        showMessageContextMenu(&context, c, m, QStringLiteral("c1"), QPoint(0, 0));
        auto* menu = context.findChild<IconMenu*>();
        QVERIFY(menu);
        QStringList labels;
        for (const IconMenu::Entry& e : menu->entries()) {
            labels << e.label;
        }
        QCOMPARE(labels, entries);
        menu->close();
    }

    void replyIsForMessagesTheServerKnows()
    {
        Message pending = message("optimistic_n", "u", "not yet");
        pending.nonce = QStringLiteral("n");
        pending.isFailed = true;
        ListFixture f({pending, message("1", "v", "sent")});
        auto& replying = f.c.read(replyingToProvider(QStringLiteral("c1")));
        f.list->activate(0, RowPart::actionReply);
        QCOMPARE(replying.value(), std::nullopt);
        f.list->activate(1, RowPart::actionReply);
        QCOMPARE(replying.value()->id, QStringLiteral("1"));
    }

    void onlyRowsNearTheViewportAreLaidOut()
    {
        ListFixture f(history(10000));
        QVERIFY(f.list->isAtBottom());
        QVERIFY(f.list->rowLayout(0));
        QVERIFY(!f.list->rowLayout(9999));
        QVERIFY(f.list->laidOutCount() < 100);
        QCOMPARE(f.list->viewport()->findChildren<QWidget*>().size(), 0);
        QCOMPARE(f.list->rowRect(0).bottom(), f.list->viewport()->height() - 1 - MessageListView::kBottomPadding);
    }

    void olderPagesGoAboveWithoutMovingTheView()
    {
        ListFixture f(history(60));
        f.list->scrollByPixels(400);
        const QString id = f.idAtMiddle();
        const int top = f.topOf(id);
        f.list->setMessages(history(60) + history(50, 60));
        QCOMPARE(f.topOf(id), top);
    }

    void newMessagesAreFollowedOnlyAtTheBottom_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::newRow("at the bottom") << 0;
        QTest::newRow("scrolled up") << 300;
    }
    void newMessagesAreFollowedOnlyAtTheBottom()
    {
        QFETCH(int, scrolled);
        ListFixture f(history(60, 1));
        f.list->scrollByPixels(scrolled);
        const QString id = f.idAtMiddle();
        const int top = f.topOf(id);
        f.list->setMessages(QList<Message>{message("new", "c", "fresh")} + history(60, 1));
        if (scrolled == 0) {
            QVERIFY(f.list->isAtBottom());
            QVERIFY(f.list->rowRect(0).bottom() < f.list->viewport()->height());
        } else {
            QCOMPARE(f.topOf(id), top);
        }
    }

    // Messages added at the newest end show as the whole list given afresh would: the same
    // rows, places, grouping and pixels, the view at the bottom following them and a view
    // scrolled up left where it was.
    void addingAtTheNewestEndShowsAsTheWholeList_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<QString>("author");
        // One after the other, as a burst hands them over: the second may wait for the frame.
        QTest::addColumn<bool>("oneByOne");
        QTest::newRow("at the bottom") << 0 << QStringLiteral("c") << false;
        QTest::newRow("at the bottom, grouped with the newest") << 0 << QStringLiteral("b") << false;
        QTest::newRow("scrolled up") << 300 << QStringLiteral("c") << false;
        QTest::newRow("scrolled up, grouped with the newest") << 300 << QStringLiteral("b") << false;
        QTest::newRow("at the bottom, one by one") << 0 << QStringLiteral("c") << true;
        QTest::newRow("scrolled up, one by one") << 300 << QStringLiteral("b") << true;
    }
    void addingAtTheNewestEndShowsAsTheWholeList()
    {
        QFETCH(int, scrolled);
        QFETCH(QString, author);
        QFETCH(bool, oneByOne);
        const QList<Message> before = history(80);
        const QList<Message> added{message("new2", author, "second"), message("new1", author, "first\nof two lines")};
        ListFixture whole(before);
        ListFixture step(before);
        for (ListFixture* f : {&whole, &step}) {
            f->list->scrollByPixels(scrolled);
        }
        const QString id = step.idAtMiddle();
        const int top = step.topOf(id);
        whole.list->setMessages(added + before);
        if (oneByOne) {
            step.list->addNewest(added.mid(1));
            step.list->addNewest(added.first(1));
            QCOMPARE(step.list->messages(), added + before);
            QTRY_VERIFY(!step.list->hasAdditionsWaiting());
        } else {
            step.list->addNewest(added);
        }
        QCOMPARE(step.list->messages(), added + before);
        QCOMPARE(step.list->offset(), whole.list->offset());
        // Rows away from the viewport hold an estimate until an idle turn lays them out, and
        // how far either view got depends on the machine's speed: places are compared once
        // both are done, and only near what is shown (the far edge of laying out ahead may
        // fall a row apart).
        QTRY_VERIFY(!step.list->isLayingOutAhead() && !whole.list->isLayingOutAhead());
        const int shown = step.list->viewport()->height();
        for (int i = 0; i < step.list->messages().size(); ++i) {
            QCOMPARE(step.list->indexOf(step.list->messages().at(i).id), i);
            QCOMPARE(step.list->isGroupedRow(i), whole.list->isGroupedRow(i));
            if (const QRect near = whole.list->rowRect(i); near.bottom() >= -shown && near.top() <= 2 * shown) {
                QCOMPARE(step.list->rowRect(i), near);
            }
        }
        QCOMPARE(step.list->isGroupedRow(1), author == QLatin1String("b"));
        if (scrolled == 0) {
            QVERIFY(step.list->isAtBottom());
            QVERIFY(step.list->rowRect(0).bottom() < step.list->viewport()->height());
        } else {
            QCOMPARE(step.topOf(id), top);
        }
        QCOMPARE(step.list->viewport()->grab().toImage(), whole.list->viewport()->grab().toImage());
    }

    // A burst at the bottom, a few messages a turn: every turn the screen shows rows that are
    // laid out, the newest of them on the bottom edge; once it is over the list shows what
    // the whole list given afresh shows, the rows just above the screen measured too, also
    // when the list last scrolled towards the newer end.
    void aBurstAtTheBottomStaysPinned_data()
    {
        QTest::addColumn<bool>("cameBack");
        QTest::addColumn<QString>("author");
        QTest::newRow("never scrolled") << false << QStringLiteral("c");
        QTest::newRow("never scrolled, grouped") << false << QStringLiteral("b");
        QTest::newRow("scrolled back down") << true << QStringLiteral("c");
    }
    void aBurstAtTheBottomStaysPinned()
    {
        QFETCH(bool, cameBack);
        QFETCH(QString, author);
        const QList<Message> before = history(80);
        ListFixture whole(before);
        ListFixture step(before);
        if (cameBack) {
            step.list->scrollByPixels(300);
            step.list->scrollByPixels(-300);
        }
        QVERIFY(step.list->isAtBottom());
        const int bottomEdge = step.list->viewport()->height() - 1 - MessageListView::kBottomPadding;
        QList<Message> added;
        for (int turn = 0; turn < 40; ++turn) {
            QList<Message> fresh;
            for (int k = 4; k >= 0; --k) {
                const QString id = QStringLiteral("burst%1").arg(turn * 5 + k);
                fresh << message(id, author, QStringLiteral("Burst message %1 with a few words in it").arg(id));
            }
            added = fresh + added;
            step.list->addNewest(fresh);
            // The turn waits for the list's next step while one is due, so the burst spans
            // frames and screens laid out over several turns.
            QCoreApplication::processEvents(step.list->hasAdditionsWaiting() ? QEventLoop::WaitForMoreEvents
                                                                             : QEventLoop::AllEvents);
            const auto [first, last] = step.list->visibleRows();
            QVERIFY(first <= last);
            QCOMPARE(step.list->rowRect(first).bottom(), bottomEdge);
            for (int i = first; i <= last; ++i) {
                QVERIFY2(step.list->rowLayout(i), qPrintable(QStringLiteral("row %1 on screen not laid out").arg(i)));
            }
        }
        QTRY_VERIFY(!step.list->hasAdditionsWaiting());
        QCOMPARE(step.list->messages(), added + before);
        whole.list->setMessages(added + before);
        QVERIFY(step.list->isAtBottom());
        QCOMPARE(step.list->visibleRows().first, 0);
        QCOMPARE(step.list->rowRect(0).bottom(), bottomEdge);
        QTRY_VERIFY(!step.list->isLayingOutAhead() && !whole.list->isLayingOutAhead());
        for (int i = 0; i < step.list->messages().size(); ++i) {
            if (const QRect near = whole.list->rowRect(i); near.bottom() >= -MessageListView::kPrepareMargin) {
                QCOMPARE(step.list->rowRect(i), near);
            }
        }
        QCOMPARE(step.list->viewport()->grab().toImage(), whole.list->viewport()->grab().toImage());
    }

    // A row below the view that grows (a picture arrived, a longer edit) does not move what is seen.
    void aGrowingRowBelowKeepsTheView()
    {
        QList<Message> messages = history(60);
        ListFixture f(messages);
        f.list->scrollByPixels(600);
        const QString id = f.idAtMiddle();
        const int top = f.topOf(id);
        messages[0].content = QString(QStringLiteral("many words ")).repeated(200);
        f.list->setMessages(messages);
        QCOMPARE(f.topOf(id), top);
    }

    // A picture whose size the message does not give makes its row grow when it arrives; the
    // row the user reads stays where it is, whether the picture's row is above or below.
    void arrivingPicturesKeepTheView_data()
    {
        QTest::addColumn<bool>("above");
        QTest::newRow("above the viewport") << true;
        QTest::newRow("below the viewport") << false;
    }
    void arrivingPicturesKeepTheView()
    {
        QFETCH(bool, above);
        ServedPictures pictures;
        pictures.server.add(QStringLiteral("/tall.png"), filled(QSize(300, 600), Qt::red));
        QList<Message> messages = history(60);
        ListFixture f(messages);
        f.list->scrollByPixels(600);
        const auto [first, last] = f.list->visibleRows();
        const int index = above ? last + 1 : first - 1;
        messages[index] = withPicture(messages[index], pictures.server.url(QStringLiteral("/tall.png")));
        f.list->setMessages(messages);
        QCoreApplication::processEvents();
        QTRY_COMPARE(pictures.server.held(), QStringList{QStringLiteral("/tall.png")});
        const QString id = f.idAtMiddle();
        const int top = f.topOf(id);
        const int height = f.list->rowRect(index).height();

        pictures.server.release();
        QTRY_VERIFY(f.list->rowRect(index).height() > height + 100);
        QCOMPARE(f.topOf(id), top);
        QCOMPARE(f.idAtMiddle(), id);
    }

    // A picture that arrives repaints the row that shows it, not the whole list.
    // A picture's box keeps to the embed width on every side whatever shape its message
    // declares or the picture turns out to have, beside pictures of ordinary shapes; what is
    // decoded for it fills the box and no more.
    void aPictureBoxIsBoundedWhateverItsShape_data()
    {
        QTest::addColumn<int>("width");  // as the message declares it; 0: not declared
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("served");
        QTest::newRow("declared 1 by 60000") << 1 << 60000 << QSize(64, 64);
        QTest::newRow("declared 60000 by 1") << 60000 << 1 << QSize(64, 64);
        QTest::newRow("2 by 3000, nothing declared") << 0 << 0 << QSize(2, 3000);
    }
    void aPictureBoxIsBoundedWhateverItsShape()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, served);
        ServedPictures pictures;
        pictures.server.add(QStringLiteral("/long.png"), filled(served, Qt::red));
        pictures.server.add(QStringLiteral("/a.png"), filled(QSize(40, 30), Qt::blue));
        pictures.server.add(QStringLiteral("/b.png"), filled(QSize(40, 30), Qt::blue));
        Message m = message("1", "mallory", "look");
        const auto declared = [](int n) { return n > 0 ? std::optional<qint64>(n) : std::nullopt; };
        m.attachments = {{"l", "long.png", "image/png", 1000, pictures.server.url("/long.png"), declared(width), declared(height)},
                         {"a", "a.png", "image/png", 1000, pictures.server.url("/a.png"), 40, 30},
                         {"b", "b.png", "image/png", 1000, pictures.server.url("/b.png"), 40, 30}};
        ListFixture f({m});
        const int embed = detail::RowSettings{}.imageEmbedWidth;
        const auto bounded = [&] {
            const MessageRow* row = f.list->rowLayout(0);
            if (!row) {
                return false;
            }
            for (const auto& [box, image] : row->attachmentBoxes()) {
                if (!image || box.width() > embed || box.height() > embed || box.isEmpty()) {
                    return false;
                }
            }
            return f.list->rowRect(0).height() < 3 * (embed + 4) + 100;
        };
        QTRY_COMPARE(pictures.server.held().size(), 3);
        QVERIFY(bounded());
        QSignalSpy settled(&pictures.loader, &ImageLoader::settled);
        pictures.server.release();
        QTRY_COMPARE(settled.size(), 3);
        QTRY_COMPARE(pictures.loader.pendingCount(), 0);
        QVERIFY(bounded());
        const MessageRow* row = f.list->rowLayout(0);
        const QRect box = row->attachmentBoxes().front().first;
        // As the row asks for it: rounded corners of 8.
        const PictureSpec spec{QUrl(pictures.server.url("/long.png")), box.size(), f.list->devicePixelRatioF(),
                               PictureSpec::Fit::cover, false, 8};
        QTRY_VERIFY(!pictures.loader.picture(spec, nullptr, {}).isNull());
        const QPixmap drawn = pictures.loader.picture(spec, nullptr, {});
        QVERIFY(drawn.width() <= std::ceil(box.width() * spec.devicePixelRatio));
        QVERIFY(drawn.height() <= std::ceil(box.height() * spec.devicePixelRatio));
    }

    void anArrivingPictureRepaintsOnlyItsRow()
    {
        ServedPictures pictures;
        pictures.server.add(QStringLiteral("/wide.png"), filled(QSize(400, 200), Qt::red));
        QList<Message> messages = history(60);
        ListFixture f(messages);
        const int index = f.list->rowAt(QPoint(100, 250));
        messages[index] = withPicture(messages[index], pictures.server.url(QStringLiteral("/wide.png")), 400, 200);
        f.list->setMessages(messages);
        QTRY_COMPARE(pictures.server.held(), QStringList{QStringLiteral("/wide.png")});
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }

        struct PaintLog : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) {
                    painted += static_cast<QPaintEvent*>(event)->region();
                }
                return false;
            }
        } log;
        f.list->viewport()->installEventFilter(&log);
        QSignalSpy settled(&pictures.loader, &ImageLoader::settled);
        pictures.server.release();
        QTRY_COMPARE(settled.size(), 1);
        QTRY_VERIFY(pictures.loader.pendingCount() == 0 && !log.painted.isEmpty());
        // The grab below paints the whole view itself.
        f.list->viewport()->removeEventFilter(&log);
        const MessageRow* row = f.list->rowLayout(index);
        QVERIFY(row);
        const QRect box = row->attachmentBoxes().front().first.translated(f.list->rowRect(index).topLeft());
        QVERIFY(test::near(test::pixelAt(f.list->viewport(), box.center()), Qt::red));
        QVERIFY2(f.list->rowRect(index).contains(log.painted.boundingRect()),
                 qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                                .arg(log.painted.boundingRect().x())
                                .arg(log.painted.boundingRect().y())
                                .arg(log.painted.boundingRect().width())
                                .arg(log.painted.boundingRect().height())));
    }

    // The size of a picture that arrives lays out again only the rows that wait for it: its own
    // row grows, while a row beside it keeps its layout unless it shows that picture without a
    // size of its own.
    void anArrivingSizeLaysOutOnlyTheRowsOfItsPicture_data()
    {
        QTest::addColumn<QString>("path");        // the other row's attachment, none when empty
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<bool>("sized");          // the message gives its size
        QTest::addColumn<QString>("scheme");      // as the other row's address writes it
        QTest::addColumn<bool>("laidOutAgain");
        const QString png = QStringLiteral("image/png");
        const QString http = QStringLiteral("http");
        QTest::newRow("another picture still on its way") << QStringLiteral("/b.png") << png << false << http << false;
        QTest::newRow("a file") << QStringLiteral("/a.log") << QStringLiteral("text/plain") << false << http << false;
        QTest::newRow("plain text") << QString() << QString() << false << http << false;
        QTest::newRow("the same picture with its size") << QStringLiteral("/a.png") << png << true << http << false;
        QTest::newRow("the same picture without a size") << QStringLiteral("/a.png") << png << false << http << true;
        QTest::newRow("the same picture, its address written otherwise")
            << QStringLiteral("/a.png") << png << false << QStringLiteral("HTTP") << true;
    }
    void anArrivingSizeLaysOutOnlyTheRowsOfItsPicture()
    {
        QFETCH(QString, path);
        QFETCH(QString, contentType);
        QFETCH(bool, sized);
        QFETCH(QString, scheme);
        QFETCH(bool, laidOutAgain);
        ServedPictures pictures;
        pictures.server.add(QStringLiteral("/a.png"), filled(QSize(300, 375), Qt::red));
        pictures.server.add(QStringLiteral("/b.png"), filled(QSize(300, 375), Qt::blue));
        // Enough rows that the list scrolls before the picture grows: a scroll bar that came
        // with it would narrow the rows and lay every one out again.
        QList<Message> messages = history(8);
        const int picture = 2;
        const int other = 1;
        messages[picture] = withPicture(messages[picture], pictures.server.url(QStringLiteral("/a.png")));
        if (!path.isEmpty()) {
            messages[other] = withPicture(messages[other], pictures.server.url(path).replace(0, 4, scheme));
            Attachment& a = messages[other].attachments.first();
            a.contentType = contentType;
            if (sized) {
                a.width = 300;
                a.height = 375;
            }
        }
        ListFixture f(messages);
        QTRY_VERIFY(pictures.server.held().contains(QStringLiteral("/a.png")));
        if (path == QStringLiteral("/b.png")) {
            QTRY_VERIFY(pictures.server.held().contains(path));
        }
        QTRY_VERIFY(!f.list->isLayingOutAhead());
        QVERIFY(f.list->rowLayout(picture) && f.list->rowLayout(other) && f.list->rowLayout(0));
        const int height = f.list->rowRect(picture).height();
        const int otherHeight = f.list->rowRect(other).height();
        const int made = f.list->layoutsMade();

        pictures.server.release(QStringLiteral("/a.png"));
        // Shown 300 wide and as tall as the picture, in place of the 16:9 placeholder.
        QTRY_COMPARE(f.list->rowRect(picture).height(), height + 375 - 300 * 9 / 16);
        QCOMPARE(f.list->layoutsMade() - made, laidOutAgain ? 2 : 1);
        QCOMPARE(f.list->rowRect(other).height(), laidOutAgain ? otherHeight + 375 - 300 * 9 / 16 : otherHeight);
    }

    // Scrolling shifts what was painted and paints only the uncovered strip: the window must
    // show what a full repaint at that position shows.
    void scrolledFramesMatchAFullRepaint()
    {
        QList<Message> messages = history(200);
        for (int i = 0; i < messages.size(); i += 3) {
            messages[i].content = QStringLiteral("**bold** `code` and\n\n> a quote ") + messages[i].content;
        }
        ListFixture f(messages);
        QScreen* screen = f.window.window->screen();
        auto shown = [&] {
            const QPoint at = f.list->viewport()->mapTo(f.window.window.get(), QPoint(0, 0));
            return screen->grabWindow(f.window.window->winId(), at.x(), at.y(), f.list->viewport()->width(),
                                      f.list->viewport()->height())
                .toImage();
        };
        for (int step : {7, 30, 61, -13, 250, -90}) {
            for (int frame = 0; frame < 4; ++frame) {
                f.list->scrollByPixels(step);
                QCoreApplication::processEvents();
            }
            const QImage scrolled = shown();
            f.list->viewport()->repaint();
            QCOMPARE(scrolled, shown());
        }
    }

    // Rows past the viewport in the way the list scrolls are laid out in idle turns, ahead
    // of need; their measured heights do not move what the user reads, whichever way it
    // goes, and what is seen is what a full repaint shows.
    void rowsLaidOutAheadKeepTheView_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("towards older rows") << 40;
        QTest::newRow("towards newer rows") << -40;
    }
    void rowsLaidOutAheadKeepTheView()
    {
        QFETCH(int, step);
        QList<Message> messages = history(400);
        for (int i = 0; i < messages.size(); i += 2) {
            messages[i].content = QStringLiteral("**bold** `code`\n\n> a quote\n\n```\nmake -j3\n```\n") + messages[i].content;
        }
        ListFixture f(messages);
        // Far up in one go: the rows on either side are known by their estimates only.
        f.list->scrollByPixels(8000);
        f.list->scrollByPixels(step);
        const QString id = f.idAtMiddle();
        const int top = f.topOf(id);
        auto aheadRows = [&] {
            QList<int> rows;
            for (int i = 0; i < messages.size(); ++i) {
                const QRect r = f.list->rowRect(i);
                const int beyond = step > 0 ? -r.bottom() : r.top() - f.list->viewport()->height();
                if (beyond > MessageListView::kPrepareMargin + 50 && beyond < MessageListView::kAheadMargin - 100) {
                    rows << i;
                }
            }
            return rows;
        };
        const QList<int> ahead = aheadRows();
        QVERIFY(!ahead.isEmpty());
        QVERIFY(!f.list->rowLayout(ahead.front()));
        QList<int> estimated;
        for (int i : ahead) {
            estimated << f.list->rowRect(i).height();
        }

        QTRY_VERIFY(!f.list->isLayingOutAhead());
        QList<int> measured;
        for (int i : ahead) {
            QVERIFY(f.list->rowLayout(i));
            measured << f.list->rowRect(i).height();
        }
        QVERIFY(measured != estimated);
        QCOMPARE(f.topOf(id), top);
        QCOMPARE(f.idAtMiddle(), id);
        const QImage seen = f.list->viewport()->grab().toImage();
        f.list->viewport()->repaint();
        QCOMPARE(f.list->viewport()->grab().toImage(), seen);
    }

    // A width change lays the rows out again at the new width, those ahead of the scroll
    // too; none is left at the old one.
    void aWidthChangeDropsStaleLayouts()
    {
        ListFixture f(history(300));
        f.list->scrollByPixels(2000);
        QTRY_VERIFY(!f.list->isLayingOutAhead());
        f.list->setFixedSize(480, 500);
        QTRY_VERIFY(!f.list->isLayingOutAhead());
        const int width = f.list->viewport()->width();
        bool laidOutAhead = false;
        for (int i = 0; i < f.list->messages().size(); ++i) {
            if (const MessageRow* row = f.list->rowLayout(i)) {
                QCOMPARE(row->width(), width);
                laidOutAhead = laidOutAhead || f.list->rowRect(i).bottom() < -MessageListView::kPrepareMargin - 50;
            }
        }
        QVERIFY(laidOutAhead);
    }

    void asksForOlderPagesNearTheTopOrWhenItCannotScroll()
    {
        ListFixture few(history(3));
        QSignalSpy fewAsks(few.list, &MessageListView::nearOldestEnd);
        few.list->setMessages(history(4));
        QTRY_VERIFY(fewAsks.size() >= 1);

        ListFixture many(history(200));
        QSignalSpy asks(many.list, &MessageListView::nearOldestEnd);
        many.list->scrollByPixels(200);
        QTest::qWait(20); // a request for older pages would have come by now
        QCOMPARE(asks.size(), 0);
        many.list->scrollByPixels(many.list->contentHeight());
        QTRY_COMPARE(asks.size(), 1);
    }

    void cardsExistOnlyWhileOnScreen()
    {
        QList<Message> messages = history(300);
        messages[0].metadata = QJsonObject{{"kind", "event"}, {"event", "push"}, {"repo", "o/r"}};
        ListFixture f(messages);
        QCOMPARE(f.list->cardWidgetCount(), 1);
        QVERIFY(f.list->cardWidget(0, 0)->isVisible());
        f.list->scrollByPixels(5000);
        QTRY_COMPARE(f.list->cardWidgetCount(), 0);
        f.list->scrollToBottom();
        QCOMPARE(f.list->cardWidgetCount(), 1);
    }

    // A screen reader walks the rows on screen, top to bottom, each named by author and text;
    // rows scrolled away leave the tree and rows scrolled in join it.
    void screenReadersSeeTheRowsOnScreen()
    {
        QList<Message> messages = history(300);
        messages[0].content = QStringLiteral("**bold** words");
        ListFixture f(messages);
        // Names of the row children; a row whose index or place does not fit is named "misplaced".
        auto rows = [&f] {
            QStringList names;
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
            const QRect view(f.list->viewport()->mapToGlobal(QPoint(0, 0)), f.list->viewport()->size());
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* child = list->child(i);
                if (child->role() == QAccessible::ListItem) {
                    const bool fits = list->indexOfChild(child) == i && view.intersects(child->rect());
                    names << (fits ? child->text(QAccessible::Name) : QStringLiteral("misplaced"));
                }
            }
            return names;
        };
        QStringList seen = rows();
        QVERIFY(seen.size() > 2 && seen.size() < 40);
        QVERIFY(!seen.contains(QStringLiteral("misplaced")));
        // The newest is at the bottom, read last, as the laid-out text rather than the markup.
        QVERIFY2(spoken(seen.last(), "b", "bold words"), qPrintable(seen.last()));
        QVERIFY2(spoken(seen.at(seen.size() - 2), "a", "Message number 1"), qPrintable(seen.at(seen.size() - 2)));
        f.list->scrollByPixels(f.list->contentHeight());
        seen = rows();
        QVERIFY(!seen.isEmpty());
        QVERIFY2(spoken(seen.first(), "a", "Message number 299"), qPrintable(seen.first()));
        QVERIFY(std::none_of(seen.cbegin(), seen.cend(), [](const QString& n) { return n.endsWith(QLatin1String(": bold words")); }));
        OSTRIM_VERIFY_NAMED(f.window.window.get());
        // A row whose message is gone says so rather than describing whatever took its place.
        f.list->scrollToBottom();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QAccessibleInterface* newest = list->child(list->childCount() - 1);
        QVERIFY(newest->isValid());
        f.list->setMessages(messages.mid(1));
        QVERIFY(!newest->isValid());
        QVERIFY(newest->text(QAccessible::Name).isEmpty());
    }

    // While another page covers the list (the settings over a channel), a screen reader finds
    // none of its rows showing.
    void rowsOfAHiddenListAreNotShowing()
    {
        ListFixture f(history(30));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        auto shownRows = [list] {
            int n = 0;
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* child = list->child(i);
                n += child->role() == QAccessible::ListItem && !child->state().invisible ? 1 : 0;
            }
            return n;
        };
        QVERIFY(shownRows() > 2);
        QAccessibleInterface* newest = list->child(list->childCount() - 1);
        QCOMPARE(newest->role(), QAccessible::ListItem);
        f.list->parentWidget()->hide();
        QVERIFY(newest->state().invisible);
        QCOMPARE(shownRows(), 0);
    }

    // From the keyboard the list is one stop of the Tab chain: the arrows move the current row
    // (kept in view, marked, announced), and the Menu key or Shift+F10 opens its menu, which
    // offers the hover bar's actions too, taken with the keys.
    void keyboardMovesTheCurrentRowAndOpensItsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardMovesTheCurrentRowAndOpensItsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        ListFixture f(history(300));
        QVERIFY(f.tabIn());
        QCOMPARE(f.list->currentRow(), 0);
        const QRect newest = f.list->rowRect(0);
        QVERIFY(test::markContrast(f.list->viewport(), QPoint(5, newest.center().y()), QPoint(1, newest.center().y())) >= 3.0);
        test::press(Qt::Key_Up);
        test::press(Qt::Key_Up);
        test::press(Qt::Key_Up);
        QCOMPARE(f.list->currentRow(), 3);
        test::press(Qt::Key_Home);
        QCOMPARE(f.list->currentRow(), 299);
        QVERIFY(f.list->viewport()->rect().intersects(f.list->rowRect(299)));
        test::press(Qt::Key_End);
        QCOMPARE(f.list->currentRow(), 0);
        QVERIFY(f.list->isAtBottom());
        test::press(Qt::Key_Up);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QStringList focused;
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->role() == QAccessible::ListItem && list->child(i)->state().focused) {
                focused << list->child(i)->text(QAccessible::Name);
            }
        }
        QCOMPARE(focused.size(), 1);
        QVERIFY2(spoken(focused.first(), "a", "Message number 1"), qPrintable(focused.first()));

        test::press(Qt::Key(key), Qt::KeyboardModifiers(mods));
        auto* menu = f.list->findChild<IconMenu*>();
        QTRY_VERIFY(menu && menu->isVisible());
        QStringList labels;
        for (const IconMenu::Entry& e : menu->entries()) {
            labels << e.label;
        }
        QCOMPARE(labels, (QStringList{"Add reaction", "Reply", "Copy text"}));
        // Opened from the keyboard, the menu starts on its first entry.
        QVERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction(), menu->actions().first());
        test::press(Qt::Key_Down);
        test::press(Qt::Key_Return);
        auto& replying = f.c.read(replyingToProvider(QStringLiteral("c1")));
        QTRY_VERIFY(replying.value().has_value());
        QCOMPARE(replying.value()->id, QStringLiteral("1"));
    }

    // A row is read as a sighted user sees it: who and when, the text, "(edited)", what it
    // answers, its reactions with their counts, its attachments, and a failed send.
    void rowNamesSayWhatTheRowShows_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << Change([](Message&) {}) << QStringList{"Ann, ", ": hello"};
        QTest::newRow("edited") << Change([](Message& m) { m.editedAt = m.createdAt; }) << QStringList{": hello (edited)"};
        QTest::newRow("reply") << Change([](Message& m) {
            m.replyToId = QStringLiteral("0");
            m.replyTo = std::make_shared<const Message>(message("0", "Bob", "the question"));
        }) << QStringList{"hello. replying to Bob: the question"};
        QTest::newRow("a reply to Markdown") << Change([](Message& m) {
            m.replyToId = QStringLiteral("0");
            m.replyTo = std::make_shared<const Message>(message("0", "Bob", "**ship** `it`, see [the plan](https://x/p)"));
        }) << QStringList{"hello. replying to Bob: ship it, see the plan"};
        QTest::newRow("reactions") << Change([](Message& m) {
            m.reactions = {{QStringLiteral("\U0001F44D"), 3, false, {}}, {QStringLiteral("\U0001F389"), 1, true, {}}};
        }) << QStringList{"reactions: \U0001F44D 3, \U0001F389 1"};
        QTest::newRow("attachments") << Change([](Message& m) {
            m.attachments = {{QStringLiteral("f1"), QStringLiteral("notes.txt"), QStringLiteral("text/plain"), 10, QStringLiteral("https://x/n")},
                             {QStringLiteral("f2"), QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), 10, QStringLiteral("https://x/p")}};
        }) << QStringList{"attachments: notes.txt, plan.pdf"};
        QTest::newRow("failed") << Change([](Message& m) {
            m.isFailed = true;
            m.nonce = QStringLiteral("n");
        }) << QStringList{"hello. failed to send"};
    }
    void rowNamesSayWhatTheRowShows()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, parts);
        Message m = message("1", "Ann", "hello");
        change(m);
        ListFixture f({m});
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QAccessibleInterface* row = nullptr;
        for (int i = 0; i < list->childCount() && !row; ++i) {
            row = list->child(i)->role() == QAccessible::ListItem ? list->child(i) : nullptr;
        }
        QVERIFY(row);
        const QString name = row->text(QAccessible::Name);
        for (const QString& part : parts) {
            QVERIFY2(name.contains(part), qPrintable(name));
        }
    }

    // A reader learns of a row that came in at the bottom, and of a row whose name changed
    // (an edit), rather than keeping the old wording.
    void newAndEditedRowsAreTold()
    {
        test::AccessibleEventLog log;
        QList<Message> messages = history(5);
        ListFixture f(messages);
        Message edited = messages.at(1);
        edited.content = QStringLiteral("changed my mind");
        edited.editedAt = edited.createdAt;
        messages[1] = edited;
        f.list->setMessages(messages);
        QVERIFY(log.told(QAccessible::NameChanged, QAccessible::ListItem, QStringLiteral("changed my mind (edited)")));
        f.list->addNewest({message("new", "c", "fresh news")});
        QTRY_VERIFY(log.told(QAccessible::ObjectCreated, QAccessible::ListItem, QStringLiteral("fresh news")));
    }

    // From a row, Right and Left walk what it holds that a click reaches, in reading order;
    // Return presses the one the keyboard is on as a click would, Escape goes back to the row.
    // A reader hears each as a child of the row, focused in its turn.
    void theKeyboardReachesWhatARowHolds()
    {
        auto launcher = std::make_shared<RecordingLauncher>();
        Message m = message("1", "Ann", "see [the docs](https://example.com/a) first");
        m.reactions = {{QStringLiteral("\U0001F44D"), 2, false, {}}};
        Message failed = message("optimistic_n", "Ann", "not sent");
        failed.isFailed = true;
        failed.nonce = QStringLiteral("n");
        ListFixture f({failed, m});
        f.c.read(urlLauncherProvider.ref()).set(launcher);
        QVERIFY(f.tabIn());
        // The failed one is a grouped row of the same author: Retry and Dismiss only.
        auto names = [&f] {
            QStringList out;
            for (const detail::RowItem& it : f.list->currentItems()) {
                out << it.name;
            }
            return out;
        };
        QCOMPARE(names(), (QStringList{"Retry", "Dismiss"}));
        test::press(Qt::Key_Up);
        QCOMPARE(names(), (QStringList{"Ann", "the docs", "\U0001F44D, 2", "Add reaction"}));
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Right);
        QCOMPARE(f.list->currentItem(), 1);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QAccessibleInterface* row = nullptr;
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->text(QAccessible::Name).contains(QLatin1String("the docs"))) {
                row = list->child(i);
            }
        }
        QVERIFY(row);
        QCOMPARE(row->childCount(), 4);
        QCOMPARE(row->child(1)->role(), QAccessible::Link);
        QVERIFY(row->child(1)->state().focused);
        QVERIFY(!row->state().focused);
        test::press(Qt::Key_Return);
        QCOMPARE(launcher->opened, QStringList{"https://example.com/a"});
        // The author's name opens the user's menu, on its first entry.
        test::press(Qt::Key_Left);
        QCOMPARE(f.list->currentItem(), 0);
        QCOMPARE(row->child(0)->role(), QAccessible::ButtonMenu);
        test::press(Qt::Key_Return);
        QTRY_VERIFY(f.list->findChild<IconMenu*>() && f.list->findChild<IconMenu*>()->isVisible());
        auto* menu = f.list->findChild<IconMenu*>();
        QVERIFY(menu->activeAction());
        test::press(Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        // Escape goes back to the row; Down to the next row starts on that row again.
        test::press(Qt::Key_Escape);
        QCOMPARE(f.list->currentItem(), -1);
        QVERIFY(row->state().focused);
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Down);
        QCOMPARE(f.list->currentItem(), -1);
        QCOMPARE(f.list->currentRow(), 0);
    }

    // A message's files and pictures are in the walk of the row after its text, each named by
    // what it is, and Return opens one as its link would be opened.
    void theKeyboardReachesARowsAttachments()
    {
        auto launcher = std::make_shared<RecordingLauncher>();
        Message m = message("1", "Ann", "the log");
        m.attachments = {{QStringLiteral("f1"), QStringLiteral("crash-log.json"), QStringLiteral("application/json"), 2048,
                          QStringLiteral("https://files.example.com/crash-log.json")},
                         {QStringLiteral("f2"), QStringLiteral("screen.png"), QStringLiteral("image/png"), 4096,
                          QStringLiteral("https://files.example.com/screen.png"), 320, 200}};
        ListFixture f({m});
        f.c.read(urlLauncherProvider.ref()).set(launcher);
        QVERIFY(f.tabIn());
        QStringList names;
        for (const detail::RowItem& it : f.list->currentItems()) {
            names << it.name;
        }
        QCOMPARE(names, (QStringList{"Ann", "crash-log.json, 2.0 KB", "Picture, screen.png"}));
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Right);
        QCOMPARE(f.list->currentItem(), 1);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list);
        QAccessibleInterface* row = nullptr;
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->role() == QAccessible::ListItem) {
                row = list->child(i);
            }
        }
        QVERIFY(row);
        QCOMPARE(row->child(1)->role(), QAccessible::Link);
        QVERIFY(row->child(1)->state().focused);
        test::press(Qt::Key_Return);
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Return);
        QCOMPARE(launcher->opened, (QStringList{"https://files.example.com/crash-log.json", "https://files.example.com/screen.png"}));
    }

    // A card is in the walk of its row under what it shows, not a bare "Card".
    void aCardIsNamedByWhatItShows()
    {
        Message m = message("1", "Hook", "");
        m.metadata = QJsonObject{{"kind", "event"}, {"event", "pull_request"}, {"title", "Fix login"}, {"number", 42}};
        ListFixture f({m});
        QVERIFY(f.tabIn());
        QStringList names;
        QTRY_VERIFY(f.list->cardWidget(0, 0));
        for (const detail::RowItem& it : f.list->currentItems()) {
            names << it.name;
        }
        QVERIFY2(names.contains(QStringLiteral("#42 Fix login")), qPrintable(names.join('|')));
    }

    // A deleted row hands the keyboard to the row that takes its place, so the ring stays and
    // Up goes on from there.
    void deletingTheCurrentRowKeepsOneCurrent()
    {
        QList<Message> messages = history(10);
        ListFixture f(messages);
        QVERIFY(f.tabIn());
        test::press(Qt::Key_End);
        QCOMPARE(f.list->currentId(), QStringLiteral("0"));
        f.list->setMessages(messages.mid(1));
        QCOMPARE(f.list->currentId(), QStringLiteral("1"));
        test::press(Qt::Key_Up);
        QCOMPARE(f.list->currentId(), QStringLiteral("2"));
        messages = messages.mid(1);
        messages.removeAt(1);
        f.list->setMessages(messages);
        QCOMPARE(f.list->currentId(), QStringLiteral("3"));
    }
};

QTEST_MAIN(MessageListViewTest)
#include "tst_message_list_view.moc"
