// The composer over a signed-in session on the local backend: what a press of Send hands on
// and asks of the backend, the typing notices, the length limit and the uploads.
#include <algorithm>

#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "core/router/dialog_host.h"
#include "core/settings/preference_store.h"
#include "core/settings/prefs.h"
#include "core/settings/prefs_controller.h"
#include "features/channels/channel_cache.h"
#include "features/messages/composer_commands.h"
#include "features/messages/presentation/emoji_picker.h"
#include "features/messages/presentation/command_suggestions.h"
#include "features/messages/presentation/message_input.h"
#include "messages_fixture.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "shared/widgets/overlay_test_support.h"

using namespace ostrim;
using namespace ostrim::testing;

namespace {

enum class Entry { paste, key, edit };

// A composer in a shown window over the channel's message list, counting how often it
// tells of typing. In a server the channel is known to the channel cache, as once the
// channel pane has drawn it; elsewhere no server applies.
struct Composer {
    MessagesFixture f;
    test::ThemedWindow window{HalvoColors::dark(), QSize(640, 300)};
    int typing = 0;
    MessageInput* input;

    explicit Composer(bool inServer = true, std::optional<Message> editing = std::nullopt)
    {
        if (inServer) {
            auto& cache = f.c.read(channelCacheProvider.ref());
            cache.set(cache.value().merged({Channel{.id = f.channelId, .serverId = f.serverId, .name = "general"}}));
        }
        if (editing) {
            f.c.read(editingMessageProvider(f.channelId)).set(editing);
        }
        input = window.add(new MessageInput(f.c, f.channelId, [this] { ++typing; }));
        input->setFixedWidth(600);
        if (!window.show()) {
            qFatal("no window");
        }
    }
    // The contents of the messages sent to the channel, in order.
    QStringList sent() const
    {
        QStringList out;
        for (const dev::RecordedRequest& r : f.backend.requests()) {
            if (r.method == u"POST" && r.path == QStringLiteral("/channels/") + f.channelId + QStringLiteral("/messages")) {
                out << r.body.toObject().value("content").toString();
            }
        }
        return out;
    }
    void type(const QString& text) { QTest::keyClicks(input->field(), text); }
    void press()
    {
        input->field()->setFocus();
        QTest::keyClick(input->field(), Qt::Key_Return);
    }
    QStringList toasts() const { return test::toastTexts(input); }
};

// Drags `data` from outside the window onto a point of `target` and lets go, as the
// platform tells the window: an enter and a move, then the drop, each to the window, which
// hands them to the widget under the point. Returns whether the drop was taken.
bool dragAndDrop(QWidget* target, QPoint at, QMimeData* data)
{
    QWindow* window = target->window()->windowHandle();
    const QPoint point = target->window()->mapFromGlobal(target->mapToGlobal(at));
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(move.dropAction());
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

enum class DropPoint { text, emptyField, edge, attachButton };

} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(DropPoint)

class MessageInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The category tabs are one stop: Right and Left choose the tab beside, End the last,
    // each announced as a tab. The emoji grid takes the keys: the arrows move the cell (a row
    // is eight), each cell announced by its emoji's name, Return picks it; Return in the
    // search picks the best match.
    void theEmojiPickerTakesTheKeys()
    {
        MessagesFixture f;
        test::ThemedWindow window{HalvoColors::dark(), QSize(400, 460)};
        QStringList picked;
        auto* picker = window.add(new EmojiPicker(f.c, [&picked](const QString& emoji) { picked << emoji; }));
        QVERIFY(window.show());
        picker->searchField()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6 && QApplication::focusWidget() != picker->categoryBar(); ++i) {
            test::press(Qt::Key_Tab);
        }
        QWidget* bar = QApplication::focusWidget();
        QCOMPARE(bar, picker->categoryBar());
        QCOMPARE(test::accessible(bar)->role(), QAccessible::PageTabList);
        QCOMPARE(test::accessible(bar)->childCount(), int(emojiCatalog().size()) + 1);
        QCOMPARE(test::accessible(bar)->focusChild()->text(QAccessible::Name), QStringLiteral("Recent"));
        test::press(Qt::Key_End);
        QCOMPARE(picker->category(), int(emojiCatalog().size()));
        test::press(Qt::Key_Left);
        QCOMPARE(picker->category(), int(emojiCatalog().size()) - 1);
        test::press(Qt::Key_Home);
        test::press(Qt::Key_Right);
        QCOMPARE(picker->category(), 1);
        QAccessibleInterface* tab = test::accessible(bar)->focusChild();
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), emojiCatalog().at(0).name);
        QVERIFY(tab->state().selected);
        test::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), picker->grid());
        QCOMPARE(picker->grid()->currentRow(), 0);
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Right);
        test::press(Qt::Key_Down);
        QCOMPARE(picker->grid()->currentRow(), 2 + ostrim::detail::EmojiGrid::kColumns);
        QAccessibleInterface* cell = test::accessible(picker->grid())->focusChild();
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::ListItem);
        QCOMPARE(cell->text(QAccessible::Name), emojiCatalog().at(0).entries.at(2 + ostrim::detail::EmojiGrid::kColumns).name);
        OSTRIM_VERIFY_NAMED(picker);
        test::press(Qt::Key_Return);
        QCOMPARE(picked, QStringList{picker->grid()->shownAt(2 + ostrim::detail::EmojiGrid::kColumns)});
        picker->searchField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(picker->searchField(), QStringLiteral("thumbs up"));
        const QString best = picker->grid()->shownAt(0);
        QVERIFY(!best.isEmpty());
        test::press(Qt::Key_Return);
        QCOMPARE(picked.last(), best);
        // After the search, Tab reaches its clear button; Space clears and, as the button goes
        // with the text, hands the keyboard back to the field. Tab then reaches the skin-tone
        // switch, and Space takes the next tone.
        test::press(Qt::Key_Tab);
        QWidget* clear = QApplication::focusWidget();
        QCOMPARE(test::accessible(clear)->text(QAccessible::Name), QStringLiteral("Clear"));
        test::press(Qt::Key_Space);
        QVERIFY(picker->searchField()->text().isEmpty());
        QTRY_VERIFY(!clear->isVisible());
        QCOMPARE(QApplication::focusWidget(), picker->searchField());
        test::press(Qt::Key_Tab);
        QWidget* tone = QApplication::focusWidget();
        QCOMPARE(test::accessible(tone)->text(QAccessible::Name), QStringLiteral("Skin tone"));
        QCOMPARE(test::accessible(tone)->role(), QAccessible::PushButton);
        const int toneBefore = picker->tone();
        test::press(Qt::Key_Space);
        QCOMPARE(picker->tone(), (toneBefore + 1) % 6);
        test::press(Qt::Key_Return);
        QCOMPARE(picker->tone(), (toneBefore + 2) % 6);
    }

    // The command suggestions follow the keys typed in the composer, which keeps the focus:
    // Down and Up walk them (round at the ends), each announced as an item of the list and
    // the chosen one selected; Return puts the chosen one in the field rather than sending;
    // with none chosen Return sends as ever.
    void theComposerWalksTheSuggestions()
    {
        Composer k;
        k.input->field()->setFocus(Qt::TabFocusReason);
        k.type(QStringLiteral("/"));
        QVERIFY(k.input->showsCommands());
        const QList<SlashCommand> shown = k.input->suggestions();
        QVERIFY(shown.size() > 2);
        QWidget* list = nullptr;
        for (QWidget* w : k.input->findChildren<QWidget*>()) {
            if (w->accessibleName() == QLatin1String("Command suggestions")) {
                list = w;
            }
        }
        QAccessibleInterface* rows = test::accessible(list);
        QCOMPARE(rows->role(), QAccessible::List);
        QCOMPARE(rows->childCount(), int(shown.size()));
        OSTRIM_VERIFY_NAMED(k.window.window.get());
        const auto chosen = [&] {
            for (int i = 0; i < rows->childCount(); ++i) {
                if (rows->child(i)->state().selected) {
                    return rows->child(i)->text(QAccessible::Name);
                }
            }
            return QString();
        };
        QCOMPARE(chosen(), QString());
        test::press(Qt::Key_Up);
        QCOMPARE(chosen(), shown.last().name);
        test::press(Qt::Key_Down);
        QCOMPARE(chosen(), shown.first().name);
        test::press(Qt::Key_Down);
        QCOMPARE(chosen(), shown.at(1).name);
        QCOMPARE(QApplication::focusWidget(), k.input->field());
        test::press(Qt::Key_Return);
        QCOMPARE(k.input->field()->toPlainText(), shown.at(1).name + QLatin1Char(' '));
        QVERIFY(k.sent().isEmpty());
        QCOMPARE(QApplication::focusWidget(), k.input->field());
        // Typed on: the list narrows and starts unchosen; Return sends.
        k.input->field()->setPlainText(QStringLiteral("hello"));
        k.press();
        QTRY_COMPARE(k.sent(), QStringList{"hello"});
    }

    // The suggestions read as a table: every description starts at the same place, after the
    // longest command, whatever the length of its own.
    void theSuggestionsDescriptionsFormAColumn()
    {
        Composer k;
        k.input->field()->setFocus(Qt::TabFocusReason);
        k.type(QStringLiteral("/"));
        QVERIFY(k.input->showsCommands());
        auto* list = k.input->findChild<ostrim::detail::CommandSuggestions*>();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible() && list->height() > ostrim::detail::CommandSuggestions::kRow);
        const QImage shot = list->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        test::grabInBothThemes(k.window.window.get(), QStringLiteral("command-suggestions"));
        QList<int> starts;
        for (int i = 0; i < list->rowCount(); ++i) {
            const QRect r = list->rowRect(i);
            if (r.bottom() >= list->height()) {
                break;
            }
            const int y = int(r.center().y() * ratio);
            const QColor empty = shot.pixelColor(int((r.right() - 4) * ratio), y);
            // Whether a column of the row's middle band has anything drawn in it.
            const auto inked = [&](int x) {
                for (int dy = int(-6 * ratio); dy <= int(6 * ratio); ++dy) {
                    const QColor c = shot.pixelColor(x, y + dy);
                    if (std::abs(c.red() - empty.red()) + std::abs(c.green() - empty.green()) + std::abs(c.blue() - empty.blue()) > 60) {
                        return true;
                    }
                }
                return false;
            };
            // Past the command's name and the gap after it (wider than any between letters or
            // words), the description's first column.
            int x = int(r.left() * ratio);
            while (x < shot.width() && !inked(x)) {
                ++x;
            }
            for (int gap = 0; x < shot.width() && gap < int(10 * ratio); ++x) {
                gap = inked(x) ? 0 : gap + 1;
            }
            while (x < shot.width() && !inked(x)) {
                ++x;
            }
            starts << x;
        }
        QVERIFY2(starts.size() > 2, qPrintable(QString::number(starts.size())));
        const auto [low, high] = std::minmax_element(starts.cbegin(), starts.cend());
        QVERIFY2(*high - *low <= 2 * ratio, qPrintable(QStringLiteral("descriptions start at %1..%2").arg(*low).arg(*high)));
    }

    // What Send hands on and which backend call follows, by the text's prefix and by whether
    // the composer is editing (an edit is saved as written, never run as a command).
    void theBoxRingsTheFieldReachedByTheKeyboard_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("Tab from the upload button") << true;
        QTest::newRow("a click in the field") << false;
    }
    // Reached by the keyboard, the box around the field shows the focus ring, not only a caret
    // a user has to look for; a click shows no ring.
    void theBoxRingsTheFieldReachedByTheKeyboard()
    {
        QFETCH(bool, byKeyboard);
        Composer c;
        QWidget* box = c.input->field()->parentWidget();
        const QPoint onEdge(2, box->height() / 2);
        const QPoint inside(5, box->height() / 2);
        QVERIFY(test::markContrast(box, onEdge, inside) < 1.2);
        if (byKeyboard) {
            c.input->attachButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c.input->attachButton(), Qt::Key_Tab);
        } else {
            QTest::mouseClick(c.input->field()->viewport(), Qt::LeftButton);
        }
        QCOMPARE(QApplication::focusWidget(), c.input->field());
        if (byKeyboard) {
            QVERIFY(test::markContrast(box, onEdge, inside) >= 3.0);
            test::grabInBothThemes(c.window.window.get(), QStringLiteral("focus-composer"));
        } else {
            QVERIFY(test::markContrast(box, onEdge, inside) < 1.2);
        }
    }

    void sendByPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("handedOn");
        QTest::addColumn<int>("aiAsks");
        QTest::addColumn<int>("commands");
        QTest::newRow("plain") << "hello there" << false << "hello there" << 0 << 0;
        QTest::newRow("ai") << "/ai   what is up " << false << "/ai what is up" << 1 << 0;
        QTest::newRow("ai without its space") << "/aiwhat" << false << "/aiwhat" << 0 << 1;
        QTest::newRow("double slash") << "//ai not a command" << false << "//ai not a command" << 0 << 0;
        QTest::newRow("server command") << "/poll lunch?" << false << "/poll lunch?" << 0 << 1;
        QTest::newRow("ai while editing") << "/ai what is up" << true << "/ai what is up" << 0 << 0;
        QTest::newRow("command while editing") << "/poll lunch?" << true << "/poll lunch?" << 0 << 0;
    }
    void sendByPrefix()
    {
        QFETCH(QString, text);
        QFETCH(bool, editing);
        QFETCH(QString, handedOn);
        QFETCH(int, aiAsks);
        QFETCH(int, commands);
        std::optional<Message> edited;
        if (editing) {
            edited = Message{.id = QStringLiteral("41"), .content = QStringLiteral("before")};
        }
        Composer k(true, edited);
        k.input->field()->setPlainText(text);
        k.press();
        QVERIFY(k.input->field()->toPlainText().isEmpty());
        if (editing) {
            QTRY_COMPARE(k.f.requests("PATCH", "/messages/41"), 1);
            QCOMPARE(k.f.lastBody("PATCH", "/messages/41").value("content").toString(), handedOn);
        } else {
            QTRY_COMPARE(k.sent(), QStringList{handedOn});
        }
        if (aiAsks || commands) {
            QTRY_COMPARE(k.f.requests("POST", "/ai/ask") + k.f.requests("POST", "/commands"), aiAsks + commands);
        } else {
            QTest::qWait(50); // a while in which no command or question may be sent
        }
        QCOMPARE(k.f.requests("POST", "/ai/ask"), aiAsks);
        QCOMPARE(k.f.requests("POST", "/commands"), commands);
        QCOMPARE(k.sent().size(), editing ? 0 : 1);
    }

    // Return sends while "Enter sends" is on, and Shift+Return starts a new line; with it off
    // Return starts a new line too and Ctrl+Return sends. A new line goes out with the
    // message when it is sent.
    void enterSendsFollowsItsSetting_data()
    {
        QTest::addColumn<bool>("enterSends");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("on: Return sends") << true << Qt::KeyboardModifiers() << true;
        QTest::newRow("on: Shift+Return breaks the line") << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("off: Return breaks the line") << false << Qt::KeyboardModifiers() << false;
        QTest::newRow("off: Shift+Return breaks the line") << false << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("off: Ctrl+Return sends") << false << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    }
    void enterSendsFollowsItsSetting()
    {
        QFETCH(bool, enterSends);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, sends);
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")));
        PreferenceStore::setInstance(&store);
        const auto restore = qScopeGuard([] { PreferenceStore::setInstance(nullptr); });
        Composer k;
        k.f.c.read(prefsProvider.ref()).set(Prefs::enterSends, enterSends);
        QCOMPARE(store.boolValue(Prefs::enterSends.key), std::optional<bool>(enterSends));
        k.input->field()->setFocus();
        k.type(QStringLiteral("first"));
        QTest::keyClick(k.input->field(), Qt::Key_Return, modifiers);
        if (sends) {
            QVERIFY(k.input->field()->toPlainText().isEmpty());
            QTRY_COMPARE(k.sent(), QStringList{"first"});
            return;
        }
        k.type(QStringLiteral("second"));
        QCOMPARE(k.input->field()->toPlainText(), QStringLiteral("first\nsecond"));
        // Sent with the key that sends under this setting: the one message, both lines.
        QTest::keyClick(k.input->field(), Qt::Key_Return, enterSends ? Qt::NoModifier : Qt::ControlModifier);
        QVERIFY(k.input->field()->toPlainText().isEmpty());
        QTRY_COMPARE(k.sent(), QStringList{"first\nsecond"});
    }

    // Outside a server a slash command goes nowhere: nothing is sent and the text stays.
    void commandsNeedAServer()
    {
        Composer k(false);
        k.input->field()->setPlainText(QStringLiteral("/poll lunch?"));
        k.press();
        QCOMPARE(k.input->field()->toPlainText(), QStringLiteral("/poll lunch?"));
        QTRY_COMPARE(k.toasts(), QStringList{QStringLiteral("Slash commands are only available in servers")});
        QCOMPARE(k.f.requests("POST", "/commands"), 0);
        QVERIFY(k.sent().isEmpty());
    }

    // One notice for a burst of keys, another once the throttle has passed.
    void typingIsThrottled()
    {
        Composer k;
        const auto throttle = k.f.c.read(messagingTimingsProvider.ref()).value().typingThrottle;
        QElapsedTimer since;
        since.start();
        k.type(QStringLiteral("abc"));
        QCOMPARE(k.typing, 1);
        // Keys keep coming; the next notice may leave only once the throttle has run out.
        QTRY_VERIFY_WITH_TIMEOUT((k.type(QStringLiteral("d")), k.typing == 2), 5000);
        QVERIFY(since.elapsed() >= throttle.count());
    }

    // What is put in past the limit is cut from its own end, never through a character of two
    // units (an emoji), and the text already there stays whole.
    void theFieldHoldsAtMostTheLimit_data()
    {
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<Entry>("how");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a paste at the start runs over")
            << kMaxMessageLength - 10 << true << Entry::paste << QString(60, QLatin1Char('p')) << QString(10, QLatin1Char('p'));
        QTest::newRow("an emoji typed one unit before the limit") << kMaxMessageLength - 1 << false << Entry::key << emoji << "";
        QTest::newRow("emoji pasted across the limit")
            << kMaxMessageLength - 5 << false << Entry::paste << emoji + emoji + emoji << emoji + emoji;
        QTest::newRow("a letter and an emoji pasted at the start, two units left")
            << kMaxMessageLength - 2 << true << Entry::paste << QStringLiteral("a") + emoji << "a";
        QTest::newRow("a message to edit longer than the limit")
            << 0 << false << Entry::edit << QString(kMaxMessageLength + 5, QLatin1Char('e'))
            << QString(kMaxMessageLength, QLatin1Char('e'));
    }
    void theFieldHoldsAtMostTheLimit()
    {
        QFETCH(int, before);
        QFETCH(bool, atStart);
        QFETCH(Entry, how);
        QFETCH(QString, added);
        QFETCH(QString, kept);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("out of range")));
        Composer k;
        QPlainTextEdit* field = k.input->field();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->insertPlainText(QString(before, QLatin1Char('x')));
        field->moveCursor(atStart ? QTextCursor::Start : QTextCursor::End);
        switch (how) {
        case Entry::paste: field->insertPlainText(added); break;
        case Entry::key: QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, added, Qt::NoModifier); break;
        case Entry::edit: {
            Message m;
            m.id = QStringLiteral("m1");
            m.content = added;
            k.f.c.read(editingMessageProvider(k.f.channelId)).set(m);
            break;
        }
        }
        const QString old(before, QLatin1Char('x'));
        const QString text = field->toPlainText();
        QCOMPARE(text, atStart ? kept + old : old + kept);
        QVERIFY(text.size() <= kMaxMessageLength);
        QVERIFY(text.isValidUtf16());
        k.type(QStringLiteral("y"));
        QVERIFY(field->toPlainText().size() <= kMaxMessageLength);
        k.press();
        if (how == Entry::edit) {
            QTRY_COMPARE(k.f.requests("PATCH", "/messages/m1"), 1);
            QVERIFY(k.f.lastBody("PATCH", "/messages/m1").value("content").toString().isValidUtf16());
        } else {
            QTRY_COMPARE(k.sent().size(), 1);
            QVERIFY(k.sent().first().isValidUtf16());
        }
    }

    // Files go up one after the other, each adding its link on a line of its own; one above
    // the limit is refused before anything is sent.
    void uploads()
    {
        Composer k;
        QTemporaryDir dir;
        QStringList paths;
        for (const char* name : {"first [draft].txt", "second.txt"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("some bytes");
            paths << file.fileName();
        }
        k.input->uploadFiles(paths);
        QTRY_COMPARE(k.input->field()->toPlainText().count(QLatin1Char('\n')), 1);
        const QStringList lines = k.input->field()->toPlainText().split(QLatin1Char('\n'));
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("![first \\[draft\\]\\.txt](<")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("![second\\.txt](<")), qPrintable(lines.at(1)));
        const int presigns = k.f.requests("POST", "/uploads/presign");
        QCOMPARE(presigns, 2);

        k.input->uploadPath(paths.at(1), QStringLiteral("huge.bin"), kMaxUploadBytes + 1);
        QTRY_COMPARE(k.toasts().count(QStringLiteral("huge.bin is too large (max 25MB)")), 1);
        QCOMPARE(k.f.requests("POST", "/uploads/presign"), presigns);
    }

    void aDroppedFileUploadsWhereverItFalls_data()
    {
        QTest::addColumn<DropPoint>("point");
        QTest::newRow("on the text") << DropPoint::text;
        QTest::newRow("on the empty field") << DropPoint::emptyField;
        QTest::newRow("on the box's edge") << DropPoint::edge;
        QTest::newRow("on the attach button") << DropPoint::attachButton;
    }

    // Where the user lets go of a file on the composer, it goes up and its link joins the
    // text; its address is never pasted.
    void aDroppedFileUploadsWhereverItFalls()
    {
        QFETCH(DropPoint, point);
        Composer k;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("pic.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("some bytes");
        file.close();
        if (point == DropPoint::text) {
            k.type(QStringLiteral("look at this"));
        }
        ostrim::detail::ComposerField* field = k.input->field();
        QWidget* target = field->viewport();
        QPoint at = target->rect().center();
        if (point == DropPoint::edge) {
            target = field->parentWidget();
            at = QPoint(target->width() / 2, 1);
        } else if (point == DropPoint::attachButton) {
            target = k.input->attachButton();
            at = target->rect().center();
        }
        QVERIFY(target->window()->childAt(target->window()->mapFromGlobal(target->mapToGlobal(at))));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file.fileName())});
        QVERIFY(dragAndDrop(target, at, &data));
        QTRY_COMPARE(k.f.requests("POST", "/uploads/presign"), 1);
        QTRY_VERIFY2(field->toPlainText().contains(QStringLiteral("![pic\\.png](<")), qPrintable(field->toPlainText()));
        QVERIFY2(!field->toPlainText().contains(QStringLiteral("file:")), qPrintable(field->toPlainText()));
        QCOMPARE(field->toPlainText().startsWith(QStringLiteral("look at this\n")), point == DropPoint::text);
        QVERIFY(!k.input->isDragging());
    }

    // Text dragged onto the field still goes in where it falls, and nothing is uploaded.
    void droppedTextGoesIntoTheField()
    {
        Composer k;
        QMimeData data;
        data.setText(QStringLiteral("dragged words"));
        QVERIFY(dragAndDrop(k.input->field()->viewport(), k.input->field()->viewport()->rect().center(), &data));
        QTRY_COMPARE(k.input->field()->toPlainText(), QStringLiteral("dragged words"));
        QCOMPARE(k.f.requests("POST", "/uploads/presign"), 0);
    }
};

QTEST_MAIN(MessageInputTest)
#include "tst_message_input.moc"
