// The channel screen over a signed-in session on the local backend: what it shows for each
// kind of channel and for a direct message, what its send does with the reply and edit
// holders, and the active channel while it is open.
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QScopeGuard>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

#include <cmath>
#include <functional>
#include <vector>

#include "features/messages/presentation/channel_app_bar.h"
#include "features/messages/presentation/composer_banner.h"
#include "features/channels/channel_cache.h"
#include "features/game_room/presentation/cs2_match_card.h"
#include "features/game_room/presentation/game_room_view.h"
#include "features/game_room/presentation/roster_view.h"
#include "features/messages/presentation/channel_match_cards.h"
#include "core/router/dialog_host.h"
#include "features/messages/presentation/channel_search_dialog.h"
#include "shared/widgets/kit_button.h"
#include "features/messages/presentation/composer_field.h"
#include "features/messages/presentation/message_document.h"
#include "features/messages/presentation/channel_screen.h"
#include "features/messages/presentation/message_input.h"
#include "features/messages/presentation/message_list_view.h"
#include "features/notifications/notifications_notifier.h"
#include "features/servers/selected_server.h"
#include "messages_fixture.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/icon_menu.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/widget_test_support.h"
#include "tools/devbackend/dev_bot_messages.h"
#include "tools/devbackend/dev_store.h"

using namespace ostrim;
using namespace ostrim::testing;

Q_DECLARE_METATYPE(ostrim::ChannelScreen::Body)

namespace {

struct Screen {
    MessagesFixture f;
    test::ThemedWindow window{HalvoColors::dark(), QSize(1000, 700)};
    ChannelScreen* screen = nullptr;

    // The channel cache knows the fixture's channel as `type` unless `known` is false (as for
    // a direct message); a server is selected all the same.
    explicit Screen(std::optional<ChannelType> type = ChannelType::text, const QString& id = {})
    {
        if (type) {
            Channel channel{.id = f.channelId, .serverId = f.serverId, .name = QStringLiteral("general"), .type = *type};
            auto& cache = f.c.read(channelCacheProvider.ref());
            cache.set(cache.value().merged({channel}));
        }
        f.c.read(selectedServerIdProvider.ref()).set(f.serverId);
        screen = window.add(new ChannelScreen(f.c, id.isEmpty() ? f.channelId : id));
        screen->setFixedSize(980, 680);
        if (!window.show()) {
            qFatal("no window");
        }
    }
    std::optional<QString> active() { return f.c.read(notificationsProvider.ref()).value().activeChannelId; }
    QJsonObject lastPost() const
    {
        QJsonObject body;
        for (const dev::RecordedRequest& r : f.backend.requests()) {
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/messages"))) {
                body = r.body.toObject();
            }
        }
        return body;
    }
};

} // namespace

class ChannelScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodyByKind_data()
    {
        QTest::addColumn<std::optional<ChannelType>>("type");
        QTest::addColumn<ChannelScreen::Body>("body");
        QTest::addColumn<bool>("members");
        QTest::addColumn<bool>("hasServer");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("text") << std::optional(ChannelType::text) << ChannelScreen::Body::messages << true << true << "tag";
        QTest::newRow("voice") << std::optional(ChannelType::voice) << ChannelScreen::Body::voice << false << true
                               << "volume_up";
        QTest::newRow("game") << std::optional(ChannelType::game) << ChannelScreen::Body::game << false << true
                              << "sports_esports";
        QTest::newRow("announcements") << std::optional(ChannelType::announcement) << ChannelScreen::Body::messages << true
                                       << true << "campaign";
        // A direct message is unknown to the cache: no server's members or commands, whichever is selected.
        QTest::newRow("direct message") << std::optional<ChannelType>() << ChannelScreen::Body::messages << false << false
                                        << "chat_bubble";
    }
    void bodyByKind()
    {
        QFETCH(std::optional<ChannelType>, type);
        QFETCH(ChannelScreen::Body, body);
        QFETCH(bool, members);
        QFETCH(bool, hasServer);
        QFETCH(QString, glyph);
        Screen s(type);
        QCOMPARE(s.screen->body(), body);
        QCOMPARE(s.screen->composer() != nullptr, body == ChannelScreen::Body::messages);
        QCOMPARE(s.screen->membersPane() != nullptr, members);
        QCOMPARE(s.screen->serverId().has_value(), hasServer);
        // The header marks the channel as the channel pane does, and offers the members toggle
        // only where it has a pane to show.
        QCOMPARE(s.screen->appBar()->glyph(), glyph);
        // Named once, in the header, whatever the body shows under it.
        int named = 0;
        for (auto* label : s.screen->findChildren<ostrim::detail::ElidedLabel*>()) {
            named += label->isVisible() && label->text() == QLatin1String("general") ? 1 : 0;
        }
        QCOMPARE(named, type ? 1 : 0);
        QWidget* toggle = s.screen->appBar()->membersButton();
        QCOMPARE(toggle->isVisible(), members);
        if (members) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            QTRY_VERIFY(!s.screen->membersPane());
            QTest::mouseClick(toggle, Qt::LeftButton);
            QTRY_VERIFY(s.screen->membersPane());
        }
        if (body == ChannelScreen::Body::messages) {
            QTRY_COMPARE(s.screen->listState(), QStringLiteral("empty"));
        }
    }

    // An empty channel with a long name says so on as many lines as it takes, inside the
    // screen's edges, however narrow the window.
    void anEmptyChannelsLongNameWraps()
    {
        Screen s;
        const QString name = QStringLiteral("release notes for the desktop client and its installer");
        auto& cache = s.f.c.read(channelCacheProvider.ref());
        cache.set(cache.value().merged({Channel{.id = s.f.channelId, .serverId = s.f.serverId, .name = name}}));
        s.screen->setFixedSize(560, 480);
        QTRY_COMPARE(s.screen->listState(), QStringLiteral("empty"));
        ostrim::detail::TextLabel* title = nullptr;
        for (auto* label : s.screen->findChildren<ostrim::detail::TextLabel*>()) {
            if (label->isVisible() && label->text().startsWith(QLatin1String("Nothing in #"))) {
                title = label;
            }
        }
        QVERIFY(title);
        QTRY_VERIFY(title->text().contains(name));
        QWidget* view = title->parentWidget();
        QTRY_VERIFY2(view->rect().contains(title->geometry()),
                     qPrintable(QStringLiteral("%1 in %2").arg(title->geometry().width()).arg(view->width())));
        QVERIFY(title->height() > 2 * QFontMetrics(title->font()).height() - 2);
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            for (bool light : {false, true}) {
                AppTheme::attach(s.window.window.get(), light ? HalvoColors::light() : HalvoColors::dark());
                QTest::qWait(100); // the restyle repaints before the picture
                s.screen->grab().save(dir + (light ? "/empty-channel-light.png" : "/empty-channel-dark.png"));
            }
        }
    }

    // "Delete message" on a message of one's own that is still on its way: the row goes at once,
    // and what the send leaves at the backend is deleted there and never shows, neither by
    // the send's answer, nor by its event, nor by the page after a reconnect.
    void deletingAMessageStillSendingDeletesWhatArrives_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::newRow("the send goes through") << 0 << 1;
        QTest::newRow("the send is refused") << 500 << 0;
    }
    void deletingAMessageStillSendingDeletesWhatArrives()
    {
        QFETCH(int, status);
        QFETCH(int, deletes);
        Screen s;
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("hello"));
        s.f.opened();
        dev::Injection slow;
        slow.method = QStringLiteral("POST");
        slow.pathContains = QStringLiteral("/messages");
        slow.status = status;
        slow.delayMs = 400;
        s.f.backend.inject(slow);
        auto sending = s.f.list().sendMessage(QStringLiteral("oops"));
        MessageListView* list = s.screen->list();
        const int row = list->indexOf(s.f.current().first().id);
        QTRY_VERIFY(list->rowRect(row).isValid());
        const QRect rect = list->rowRect(row);
        QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(rect.right() - 40, rect.center().y()));
        IconMenu* menu = list->findChild<IconMenu*>();
        QVERIFY(menu && menu->isVisible());
        test::clickMenuEntry(menu, menu->actions().last());
        QTRY_COMPARE(s.f.contents(), QStringList{"hello"});
        testing::syncWait(std::move(sending));
        QTRY_COMPARE(s.f.requests("DELETE", "/messages/"), deletes);
        QTRY_VERIFY(s.f.allAnswered());
        QCOMPARE(s.f.messages().channelMessageIds(s.f.channelId).size(), 1);
        s.f.reconnect();
        QTRY_VERIFY(s.f.allAnswered());
        QCOMPARE(s.f.contents(), QStringList{"hello"});
        QCOMPARE(s.f.requests("DELETE", "/messages/"), deletes);
    }

    // New messages reach the list one row at a time; every other change (a repeat, an edit,
    // a deletion, a send and its confirmation, a catch-up) still shows the holder's list whole.
    void theListShowsTheHolderThroughEveryKindOfChange()
    {
        Screen s;
        // One more than a page: the older page holds a single message, as many as one new one.
        s.f.messages().addHistory(s.f.channelId, s.f.other.id, MessagesNotifier::kPageSize + 1);
        s.f.opened();
        MessageListView* list = s.screen->list();
        auto same = [&] {
            const MessageList held = s.f.current();
            if (list->messages() != held) {
                return false;
            }
            for (int i = 0; i < held.size(); ++i) {
                if (list->indexOf(held.at(i).id) != i || !list->rowRect(i).isValid()) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY(same());
        const std::vector<std::function<void()>> steps{
            [&] { s.f.deliver("new_message", s.f.wire("n1", "one")); },
            [&] { testing::syncWait(s.f.list().loadMore()); },
            [&] { s.f.deliver("new_message", s.f.wire("n2", "two")); },
            [&] { s.f.deliver("new_message", s.f.wire("n1", "one again")); },
            [&] { s.f.deliver("message_updated", s.f.wire("n2", "two, edited")); },
            [&] { s.f.deliver("new_message", s.f.wire("n3", "three")); },
            [&] { s.f.deliver("message_deleted", {{"id", "n1"}}); },
            [&] { s.f.deliver("new_message", s.f.wire("n4", "four")); },
            [&] { testing::syncWait(s.f.list().sendMessage(QStringLiteral("mine"))); },
            [&] { s.f.deliver("new_message", s.f.wire("n5", "five")); },
            [&] {
                // The catch-up's page leaves out what only came by these frames.
                s.f.reconnect();
                QTRY_VERIFY(!s.f.contents().contains(QStringLiteral("five")));
            },
            [&] { s.f.deliver("new_message", s.f.wire("n6", "six")); },
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            QTRY_VERIFY2(same(), qPrintable(QStringLiteral("after step %1").arg(i)));
        }
        QCOMPARE(s.f.current().first().id, QStringLiteral("n6"));
        QCOMPARE(s.f.contents().mid(0, 2), (QStringList{"six", "mine"}));
    }

    // A body of 3.9 MB without a space (under the realtime cap) by an author whose name is
    // 3 MB: the channel opens and paints, the row as tall as the shown part of the body.
    void aHugeMessageAndNameOpenAndPaint()
    {
        Screen s;
        const QString body(3'900'000, QLatin1Char('x'));
        const QString name(3'000'000, QLatin1Char('n'));
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, body, 0, {{"author_display_name", name}});
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("after it"));
        s.f.opened();
        MessageListView* list = s.screen->list();
        QTRY_COMPARE(list->messages().size(), 2);
        const int row = list->indexOf(list->messages().at(1).id);
        QCOMPARE(list->messages().at(1).content.size(), body.size());
        QVERIFY(!s.window.window->grab().isNull());
        QTRY_VERIFY(list->rowRect(row).isValid());
        QVERIFY2(list->rowRect(row).height() < 3000, qPrintable(QString::number(list->rowRect(row).height())));
    }

    // A picture sent from the composer ("+", the file dialog, Return) is drawn once, 400 wide
    // as the row allows, whatever characters its name holds.
    void theFileDialogOpensWhereFilesAreAndShowsItsColumns_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("with a Pictures folder") << true;
        QTest::newRow("without one") << false;
    }
    // Attach opens the file dialog in the user's Pictures folder (else their home), not in
    // whatever folder the client was started from, and wide enough that its columns show whole.
    void theFileDialogOpensWhereFilesAreAndShowsItsColumns()
    {
        QFETCH(bool, pictures);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
        if (pictures) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
        }
        Screen s;
        s.f.opened();
        QTest::mouseClick(s.screen->composer()->attachButton(), Qt::LeftButton);
        QFileDialog* dialog = test::shownFileDialog(s.screen);
        QVERIFY(dialog);
        const QString expected = pictures ? home.filePath(QStringLiteral("Pictures")) : home.path();
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
        auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(files);
        QTRY_VERIFY(files->isVisible());
        QHeaderView* header = files->header();
        // (A screen narrower than the columns together, as the test screen is at a scale of
        // 2, cannot show them whole.)
        const bool room = dialog->screen()->availableGeometry().width() >= 720;
        for (int i = 0; room && i < header->count(); ++i) {
            if (header->isSectionHidden(i)) {
                continue;
            }
            QVERIFY2(header->sectionViewportPosition(i) + header->sectionSize(i) <= files->viewport()->width() + 1,
                     qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(i).arg(header->sectionViewportPosition(i) + header->sectionSize(i)).arg(files->viewport()->width())));
            QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                     qPrintable(QStringLiteral("column %1 is %2 of %3").arg(i).arg(header->sectionSize(i)).arg(header->sectionSizeHint(i))));
        }
        // Cancel is not the default (the accent button) while no file is chosen.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        QVERIFY(cancel);
        QVERIFY(!cancel->isDefault() && !cancel->autoDefault());
        QTRY_VERIFY(cancel->isVisible());
        const QImage drawn = cancel->grab().toImage();
        const QColor inside = drawn.pixelColor(drawn.width() / 8, drawn.height() / 2);
        QVERIFY2(test::contrastRatio(inside, HalvoColors::dark().accent) > 1.5, qPrintable(inside.name()));
        test::grabInBothThemes(dialog, QStringLiteral("file-dialog-%1").arg(pictures ? "pictures" : "home"));
        dialog->reject();
    }

    void aSentPictureIsDrawnOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a dotted name") << QStringLiteral("pic.png");
        QTest::newRow("escapes and brackets") << QStringLiteral("my_holiday-2 [final].png");
    }
    void aSentPictureIsDrawnOnce()
    {
        QFETCH(QString, name);
        Screen s;
        s.f.opened();
        QTemporaryDir dir;
        QVERIFY(test::savePicture(dir.filePath(name), QSize(800, 500)));

        QTest::mouseClick(s.screen->composer()->attachButton(), Qt::LeftButton);
        QFileDialog* dialog = test::shownFileDialog(s.screen);
        QVERIFY(dialog);
        test::chooseFile(dialog, dir.filePath(name));
        ostrim::detail::ComposerField* field = s.screen->composer()->field();
        QTRY_VERIFY2(field->toPlainText().startsWith(QStringLiteral("![")), qPrintable(field->toPlainText()));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(s.f.messages().channelMessageIds(s.f.channelId).size(), 1);
        QTRY_VERIFY(!s.f.current().isEmpty() && !s.f.current().first().isSending);

        MessageListView* list = s.screen->list();
        const ostrim::detail::MessageDocument* body = nullptr;
        QTRY_VERIFY((body = list->rowLayout(0) ? list->rowLayout(0)->body() : nullptr) != nullptr);
        int images = 0;
        for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                images += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
            }
        }
        QCOMPARE(images, 1);
        // Once it has arrived, the body is the picture at the row's width, one line high.
        QTRY_VERIFY((body = list->rowLayout(0)->body()) && body->height() > 200);
        QCOMPARE(qRound(body->usedWidth()), 400);
        QVERIFY2(body->height() < 260, qPrintable(QString::number(body->height())));
        // Its corners are rounded as an attachment's are: where the picture's edges meet, the
        // list shows through, while the middle of each edge is the picture's.
        const auto cornersRounded = [list] {
            const QImage shown = list->viewport()->grab().toImage();
            QRect box;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    if (shown.pixelColor(x, y) == QColor(Qt::darkCyan)) {
                        box |= QRect(x, y, 1, 1);
                    }
                }
            }
            if (box.width() < 100) {
                return false;
            }
            const QColor picture(Qt::darkCyan);
            return shown.pixelColor(box.left(), box.center().y()) == picture
                   && shown.pixelColor(box.center().x(), box.top()) == picture
                   && shown.pixelColor(box.topLeft()) != picture && shown.pixelColor(box.topRight()) != picture
                   && shown.pixelColor(box.bottomLeft()) != picture && shown.pixelColor(box.bottomRight()) != picture;
        };
        QTRY_VERIFY(cornersRounded());
        test::grabInBothThemes(s.window.window.get(), QStringLiteral("sent-picture"));
    }

    // Reply puts the caret in the composer, so what is typed next is the reply.
    void replyPutsTheCaretInTheComposer()
    {
        Screen s;
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("question?"));
        s.f.opened();
        MessageListView* list = s.screen->list();
        QTRY_VERIFY(list->rowLayout(0));
        list->setFocus(Qt::MouseFocusReason);
        const QRect row = list->rowRect(0);
        QTest::mouseMove(list->viewport(), row.center());
        const QPoint reply = row.topLeft() + list->rowLayout(0)->actionsRect().center();
        QTest::mouseMove(list->viewport(), reply);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, reply);
        QTRY_VERIFY(s.screen->replyBanner()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.screen->composer()->field()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yes"));
        QCOMPARE(s.screen->composer()->field()->toPlainText(), QStringLiteral("yes"));
    }

    // The match cards the backend posts into a game channel show in its game room, the live
    // ones first, each card updated in place as its match goes on.
    void aGameChannelShowsItsMatchCards()
    {
        Screen s(ChannelType::game);
        auto* room = qobject_cast<GameRoomView*>(s.screen->bodyWidget());
        QVERIFY(room);
        QTRY_VERIFY(room->rosterBody());
        auto* matches = qobject_cast<ChannelMatchCards*>(room->matches());
        QVERIFY(matches);
        QVERIFY(matches->cards().isEmpty());
        QVERIFY(matches->height() < 4);

        dev::Store& store = s.f.backend.store();
        const dev::BotAuthor author{s.f.other.id, s.f.other.username, s.f.other.displayName};
        // Each post a minute after the last, so the newest is told apart by its time alone and
        // not by how two messages of the same millisecond happen to be ordered.
        int posted = 0;
        auto post = [&](const QJsonObject& meta) {
            const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(60 * (++posted - 10));
            const QString id =
                dev::postBotMessage(store, nullptr, author, s.f.channelId, QStringLiteral("match"), meta, at);
            s.f.backend.publish(s.f.topic(), QStringLiteral("new_message"), store.messages.value(id));
            return id;
        };
        auto update = [&](const QString& id, const QJsonObject& meta) {
            dev::updateBotMessage(store, nullptr, id, meta);
            s.f.backend.publish(s.f.topic(), QStringLiteral("message_updated"), store.messages.value(id));
        };
        // The finished card says more (the player, the rounds) than the live one.
        const QJsonObject finished{{"kind", "cs2_match"}, {"status", "over"}, {"result", "win"}, {"map", "de_nuke"},
                                   {"score_ct", 13}, {"score_t", 9}, {"player_name", "bo"},
                                   {"round_wins", QJsonArray{"ct_win", "t_win", "ct_win"}}};
        post(finished);
        QJsonObject live{{"kind", "cs2_match"}, {"status", "live"}, {"map", "de_mirage"}, {"team", "CT"},
                         {"round", 4}, {"score_ct", 3}, {"score_t", 1}};
        const QString liveId = post(live);
        // Not a match: no card.
        post({{"kind", "agent_status"}});
        QTRY_COMPARE(matches->cards().size(), 2);
        QPointer<Cs2MatchCard> card = matches->cards().first();
        QVERIFY(card->model().live);
        QCOMPARE(card->model().scoreCt, 3);
        QVERIFY(!matches->cards().last()->model().live);
        QVERIFY(card->isVisible());
        // Side by side, the cards are of one height; the colon between the scores sits on
        // the figures' middle.
        Cs2MatchCard* other = matches->cards().last();
        QTRY_COMPARE(card->y(), other->y());
        QTRY_COMPARE(card->height(), other->height());
        for (Cs2MatchCard* shown : {card.data(), other}) {
            const QImage picture = shown->grab().toImage();
            auto inkMiddle = [&](const char* name, QColor ink) {
                auto* part = shown->findChild<QWidget*>(QLatin1String(name));
                const QRect box(part->mapTo(shown, QPoint()), part->size());
                double sum = 0;
                int count = 0;
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    for (int x = box.left(); x <= box.right(); ++x) {
                        const QColor c = picture.pixelColor(x, y);
                        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                                + std::abs(c.blue() - ink.blue()) < 90) {
                            sum += y;
                            ++count;
                        }
                    }
                }
                return count ? sum / count : -100.0;
            };
            const double figures = inkMiddle("teamScoreCT", QColor(0x5B9BD5));
            const double colon = inkMiddle("scoreColon", HalvoColors::dark().textMuted);
            QVERIFY2(std::abs(figures - colon) <= 1.5, qPrintable(QStringLiteral("figures %1, colon %2").arg(figures).arg(colon)));
        }
        test::grabInBothThemes(s.window.window.get(), QStringLiteral("game-room-matches"));

        live.insert("round", 5);
        live.insert("score_ct", 4);
        update(liveId, live);
        QTRY_COMPARE(card->model().scoreCt, 4);
        QCOMPARE(matches->cards().first(), card.data());
        // Over, it goes after the live ones: there are none left, so it leads as the newest.
        live.insert("status", "over");
        live.insert("result", "loss");
        update(liveId, live);
        QTRY_VERIFY(!card->model().live);
        QCOMPARE(matches->cards().first(), card.data());

        // A refreshed roster keeps the cards where they are.
        room->_refresh();
        QTRY_VERIFY(s.f.allAnswered());
        QTRY_VERIFY(room->rosterBody() && room->rosterBody()->isAncestorOf(matches));
        QVERIFY(card && card->isVisible());
    }

    void anotherAccountsMessageIsSpokenOnce_data()
    {
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("empty");
        QTest::newRow("the focus on the list") << false << false;
        QTest::newRow("typing in the composer") << true << false;
        QTest::newRow("the first message of an empty channel") << true << true;
    }
    // A message another account writes in the open channel is said by itself, its author and
    // its text as shown, once: not the user's own, not a repeat of one already in; while the
    // user types in the composer it waits until they pause.
    void anotherAccountsMessageIsSpokenOnce()
    {
        QFETCH(bool, typing);
        QFETCH(bool, empty);
        Screen s;
        if (!empty) {
            s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("hello"), 5);
        }
        s.f.opened();
        MessageListView* list = s.screen->list();
        QWidget* field = s.screen->composer()->field();
        s.window.window->activateWindow();
        (typing ? field : static_cast<QWidget*>(list))->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == (typing ? field : list));
        test::AccessibleEventLog log;
        if (typing) {
            QTest::keyClicks(field, QStringLiteral("on my w"));
        }
        s.f.deliver("new_message", s.f.wire("n1", QStringLiteral("lunch at **noon**?")));
        QTRY_COMPARE(list->indexOf(QStringLiteral("n1")), 0);
        const QString first = s.f.other.displayName + QStringLiteral(": lunch at noon?");
        if (typing) {
            QVERIFY(log.spoken().isEmpty());
        }
        QTRY_COMPARE(log.spoken(), QStringList{first});
        s.f.deliver("new_message", s.f.wire("n1", QStringLiteral("lunch at **noon**?")));
        testing::syncWait(s.f.list().sendMessage(QStringLiteral("mine")));
        QTRY_COMPARE(s.f.contents().first(), QStringLiteral("mine"));
        s.f.deliver("new_message", s.f.wire("n2", QStringLiteral("see you")));
        QTRY_COMPARE(log.spoken(), (QStringList{first, s.f.other.displayName + QStringLiteral(": see you.")}));
        // A reader that keeps the names it has read hears the second message too, not the first again.
        QCOMPARE(log.spokenFromCache(), log.spoken());
    }

    // Messages that come in faster than the list shows them are heard in the order they were
    // written, however many came in each turn.
    void aBurstOfMessagesIsSpokenInTheOrderWritten()
    {
        Screen s;
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("hello"), 5);
        s.f.opened();
        MessageListView* list = s.screen->list();
        s.window.window->activateWindow();
        list->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() == list);
        test::AccessibleEventLog log;
        QStringList heard;
        for (const QString& text :
             {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")}) {
            s.f.deliver("new_message", s.f.wire(QStringLiteral("b-") + text, text));
            heard << s.f.other.displayName + QStringLiteral(": ") + text + QLatin1Char('.');
        }
        QTRY_COMPARE(list->indexOf(QStringLiteral("b-four")), 0);
        QTRY_COMPARE(log.spoken().join(QLatin1Char(' ')), heard.join(QLatin1Char(' ')));
    }

    // A send that fails is heard, not only shown on its row.
    void aFailedSendIsSpoken()
    {
        Screen s;
        s.f.opened();
        dev::Injection refused;
        refused.method = QStringLiteral("POST");
        refused.pathContains = QStringLiteral("/messages");
        refused.status = 500;
        s.f.backend.inject(refused);
        test::AccessibleEventLog log;
        testing::syncWait(s.f.list().sendMessage(QStringLiteral("are you there")));
        QTRY_VERIFY(!s.f.current().isEmpty() && s.f.current().first().isFailed);
        QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("Failed to send: are you there.")});
    }

    // Found messages are a list the keyboard walks: Tab from the field reaches it, a reader
    // hears how many were found and each row by its author and text, Down moves on, Return
    // chooses as a click does.
    void searchResultsAreAKeyboardList()
    {
        Screen s;
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("the **build** is red"), 9);
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("unrelated"), 8);
        s.f.messages().addMessage(s.f.channelId, s.f.other.id, QStringLiteral("build fixed"), 7);
        s.f.opened();
        DialogHost::install(s.window.window.get());
        s.window.window->activateWindow();
        test::AccessibleEventLog log;
        showChannelSearchDialog(s.screen, s.f.c, s.f.channelId);
        auto* search = s.window.window->findChild<ostrim::detail::ChannelSearch*>();
        QVERIFY(search);
        QTRY_VERIFY(search->field()->hasFocus());
        QTest::keyClicks(search->field(), QStringLiteral("build"));
        QTest::keyClick(search->field(), Qt::Key_Return);
        QTRY_COMPARE(search->areaState(), QStringLiteral("results"));
        QTRY_COMPARE(log.spoken(), QStringList{QStringLiteral("2 results.")});
        ostrim::detail::SearchResultList* list = search->resultList();
        // Past the Search button, in the order they are seen.
        test::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search->searchButton()));
        test::press(Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(rows->role(), QAccessible::List);
        QCOMPARE(rows->childCount(), 2);
        QStringList names;
        for (int i = 0; i < rows->childCount(); ++i) {
            QCOMPARE(rows->child(i)->role(), QAccessible::ListItem);
            names << rows->child(i)->text(QAccessible::Name);
        }
        const QString who = s.f.other.displayName + QStringLiteral(": ");
        QVERIFY2(names.contains(who + QStringLiteral("build fixed")), qPrintable(names.join('|')));
        QCOMPARE(rows->focusChild(), rows->child(0));
        // Told once the toolkit has told of the list itself.
        QTRY_VERIFY(log.told(QAccessible::Focus, QAccessible::ListItem, names.at(0)));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(log.told(QAccessible::Focus, QAccessible::ListItem, names.at(1)));
        QSignalSpy chosen(list, &ostrim::detail::SearchResultList::chosen);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), 1);
        QTRY_VERIFY(!s.window.window->findChild<ostrim::detail::ChannelSearch*>());
    }

    void theComposersContextIsHeardAndEscapeCancelsIt_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("a reply") << false;
        QTest::newRow("an edit") << true;
    }
    // Replying or editing, the banner above the field is the field's description (a reader
    // hears more than "Message text"), its snippet without Markdown; Escape in the field
    // cancels, as the shortcut sheet says.
    void theComposersContextIsHeardAndEscapeCancelsIt()
    {
        QFETCH(bool, edit);
        Screen s;
        const QString authorId = edit ? s.f.account.id : s.f.other.id;
        s.f.messages().addMessage(s.f.channelId, authorId, QStringLiteral("ship **it** `now`, see [the plan](https://example.com/p)"), 5);
        s.f.opened();
        const Message target = s.f.current().first();
        auto& holder = s.f.c.read(edit ? editingMessageProvider(s.f.channelId) : replyingToProvider(s.f.channelId));
        holder.set(target);
        QWidget* field = s.screen->composer()->field();
        s.window.window->activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QString lead = edit ? QStringLiteral("Editing message") : QStringLiteral("Replying to ") + s.f.other.displayName;
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description),
                 lead + QStringLiteral(": ship it now, see the plan"));
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!holder.value());
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description), QString());
    }

    // Edit chosen in a row's menu takes the reader to the composer: the field is told focused
    // before its text is put in, so a reader speaks it (with its description, the edit)
    // rather than following the caret there in silence.
    void editFromTheRowMenuIsHeardInTheComposer()
    {
        Screen s;
        s.f.messages().addMessage(s.f.channelId, s.f.account.id, QStringLiteral("first draft"), 5);
        s.f.opened();
        MessageListView* list = s.screen->list();
        auto* field = s.screen->composer()->field();
        QTRY_VERIFY(list->rowLayout(0));
        s.window.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.window.window.get()));
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        test::press(Qt::Key_Menu);
        auto* menu = list->findChild<IconMenu*>();
        QTRY_VERIFY(menu && menu->isVisible());
        for (int i = 0; i < 6 && menu->activeAction() && menu->activeAction()->text() != QLatin1String("Edit message"); ++i) {
            test::press(Qt::Key_Down);
        }
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("Edit message"));
        // A desktop gives the activation back to the window as the menu goes, before the
        // choice is acted on; the offscreen platform leaves no window active.
        connect(menu, &QMenu::triggered, s.window.window.get(),
                [&s] { QApplication::setActiveWindow(s.window.window.get()); });
        // What the reader is told, in order: the toolkit tells of the field's focus as the
        // focus moves and of its text and caret as they change.
        QStringList told;
        connect(qApp, &QApplication::focusChanged, field, [&told, field](QWidget*, QWidget* now) {
            if (now == field) {
                told << QStringLiteral("focus: ")
                            + QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description);
            }
        });
        connect(field, &QPlainTextEdit::textChanged, field, [&told] { told << QStringLiteral("text"); });
        connect(field, &QPlainTextEdit::cursorPositionChanged, field, [&told] { told << QStringLiteral("caret"); });
        test::press(Qt::Key_Return);
        QTRY_COMPARE(field->toPlainText(), QStringLiteral("first draft"));
        QTRY_VERIFY(told.contains(QStringLiteral("caret")));
        QVERIFY2(!told.isEmpty() && told.first() == QStringLiteral("focus: Editing message: first draft"),
                 qPrintable(told.join(QStringLiteral(", "))));
    }

    // Open, the channel is the active one; closed, it is no longer, unless another took over.
    void activeWhileOpen()
    {
        Screen s;
        QTRY_COMPARE(s.active(), std::optional<QString>(s.f.channelId));
        delete s.screen;
        QTRY_COMPARE(s.active(), std::nullopt);

        s.screen = s.window.add(new ChannelScreen(s.f.c, s.f.channelId));
        QTRY_COMPARE(s.active(), std::optional<QString>(s.f.channelId));
        auto* other = s.window.add(new ChannelScreen(s.f.c, QStringLiteral("elsewhere")));
        QTRY_COMPARE(s.active(), std::optional<QString>(QStringLiteral("elsewhere")));
        delete s.screen;
        QTest::qWait(50); // the deleted screen would have cleared it by now
        QCOMPARE(s.active(), std::optional<QString>(QStringLiteral("elsewhere")));
        delete other;
    }
};

QTEST_MAIN(ChannelScreenTest)
#include "tst_channel_screen.moc"
