// The dialogs that show a spinner until their first answer: once it arrives, after the
// dialog has been laid out, each is as tall as what it shows now (up to the window's limit),
// so nothing of it is cut off or reachable only by the wheel.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/router/dialog_host.h"
#include "features/bots/presentation/webhooks_dialog.h"
#include "features/channels/channels_notifier.h"
#include "features/channels/presentation/channel_dialogs.h"
#include "features/github/presentation/github_connect_dialog.h"
#include "features/servers/presentation/roles_dialog.h"
#include "features/servers/presentation/server_menu.h"
#include "features/servers/view_fixture.h"
#include "features/status/presentation/server_status_dialog.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/overlay_test_support.h"

using namespace ostrim;

namespace {

enum class Dialog { github, roles, webhooks, status };
enum class Form { serverSettings, editChannel, createChannel, newWebhook };

// Seeds a server with one category and one channel before signing in, so the ids the dialogs need
// exist from the start. Tests open dialogs over its window and look at the backend's recorded
// requests to see what was sent and answered.
struct DialogFixture : testing::ViewFixture {
    QString serverId;
    QString categoryId;
    QString channelId;

    DialogFixture()
    {
        serverId = servers().addServer(account.id, QStringLiteral("Guild"));
        categoryId = servers().addCategory(serverId, QStringLiteral("Text"));
        channelId = servers().addChannel(serverId, categoryId, QStringLiteral("general"));
        signIn();
        show(new QWidget, QSize(10, 10));
    }
    // Looks the dialog up again on every call, so the result changes when another one opens on
    // top. It can be null until a dialog is there, which is why callers test it first.
    AppDialog* topDialog() { return test::topDialog(window.window.get()); }
    void open(Dialog which)
    {
        QWidget* context = window.window.get();
        switch (which) {
        case Dialog::github: showGitHubConnectDialog(context, c); break;
        case Dialog::roles: showRolesDialog(context, c, serverId); break;
        case Dialog::webhooks: showWebhooksDialog(context, c, serverId); break;
        case Dialog::status: showServerStatusDialog(context, c); break;
        }
    }
    // The path must match exactly, and a request recorded with status 0 does not count as
    // answered.
    bool answered(const QString& path) const
    {
        const QList<dev::RecordedRequest> requests = backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
                           [&](const dev::RecordedRequest& r) { return r.path == path && r.status != 0; });
    }
};

// Its content is shown whole: the body has the height it asks for, and a scrolling body has
// nothing left to scroll to, unless the dialog stands at the window's limit.
bool fitsItsContent(AppDialog* dialog)
{
    // At the limit the dialog cannot grow further, so scrolling is accepted there.
    if (dialog->height() >= dialog->maximumHeight()) {
        return true;
    }
    const QScrollArea* scroll = dialog->scrollArea();
    if (!scroll) {
        return dialog->body()->height() >= dialog->body()->sizeHint().height();
    }
    const QWidget* content = scroll->widget();
    // Wrapped text gets taller as it gets narrower, so the height is asked for at the viewport's
    // real width. Content that needs 320 in a viewport 300 high fails, and at 320 it passes.
    const int width = scroll->viewport()->width();
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    return scroll->viewport()->height() >= needed;
}

} // namespace

// Lets the enums travel through QVariant, which addColumn and QFETCH need. The macro has to stand
// outside the namespace.
Q_DECLARE_METATYPE(Dialog)
Q_DECLARE_METATYPE(Form)

class ServerDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLateAnswerIsShownWhole_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QString>("path");
        QTest::newRow("GitHub link") << Dialog::github << "/github/status";
        QTest::newRow("roles") << Dialog::roles << "/servers/<server>/roles";
        QTest::newRow("webhooks") << Dialog::webhooks << "/servers/<server>/webhooks";
        QTest::newRow("backend status") << Dialog::status << "/status";
    }
    // Holds the answer back, checks the dialog around its spinner, then checks the same dialog
    // again once the answer is in.
    void aLateAnswerIsShownWhole()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QString, path);
        DialogFixture f;
        path.replace(QStringLiteral("<server>"), f.serverId);
        dev::Injection late;
        late.method = QStringLiteral("GET");
        late.pathContains = path;
        late.status = 0;
        late.delayMs = 400;
        // Must be in place before the dialog opens, or its request could be answered without the
        // 400 ms delay.
        f.backend.inject(late);
        f.open(dialog);
        QTRY_VERIFY(f.topDialog() && f.topDialog()->isVisible());
        AppDialog* shown = f.topDialog();
        // Laid out around the spinner first.
        QTRY_VERIFY(fitsItsContent(shown));
        // Proves that the first fit was measured before the answer. Otherwise both checks could
        // see the same final content.
        QVERIFY(!f.answered(path));
        QTRY_VERIFY(f.answered(path));
        // Retried because the new content is laid out by later turns of the event loop.
        QTRY_VERIFY(fitsItsContent(shown));
        // Pictures are taken only when the variable names a directory; the roles row, for example,
        // is saved as late-dialog-roles.png.
        if (const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            QTest::qWait(200); // the answer paints before the picture
            f.window.window->grab().save(dir + QStringLiteral("/late-dialog-") + QTest::currentDataTag() + ".png");
        }
    }

    // Each row names the request that the form's main button sends. Placeholders stand for ids
    // that exist only after the fixture has seeded the server.
    void returnSubmitsTheForm_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("Server Settings: rename") << Form::serverSettings << "PATCH" << "/servers/<server>";
        QTest::newRow("Edit Channel") << Form::editChannel << "PATCH" << "/channels/<channel>";
        QTest::newRow("Create Channel") << Form::createChannel << "POST" << "/servers/<server>/channels";
        QTest::newRow("New webhook") << Form::newWebhook << "POST" << "/servers/<server>/webhooks";
    }
    // Return in a form's field does what its main button does, as in every other dialog.
    void returnSubmitsTheForm()
    {
        QFETCH(Form, form);
        QFETCH(QString, method);
        QFETCH(QString, path);
        DialogFixture f;
        // A placeholder missing from the path is simply left alone, so one line serves all rows.
        path.replace(QStringLiteral("<server>"), f.serverId).replace(QStringLiteral("<channel>"), f.channelId);
        QWidget* context = f.window.window.get();
        switch (form) {
        case Form::serverSettings: {
            const QList<Server> list = f.loadedServers();
            // The iterator points into the local list, so the list has to live until the dialog
            // has been given the server.
            const auto server = std::find_if(list.cbegin(), list.cend(), [&](const Server& s) { return s.id == f.serverId; });
            QVERIFY(server != list.cend());
            showServerSettingsDialog(context, f.c, *server);
            break;
        }
        case Form::editChannel:
            showEditChannelDialog(context, f.c, f.serverId,
                                  Channel{.id = f.channelId, .serverId = f.serverId, .name = QStringLiteral("general")});
            break;
        case Form::createChannel: showCreateChannelDialog(context, f.c, f.serverId, f.categoryId); break;
        // This form is reached through another dialog, so the list of webhooks is opened first and
        // its button clicked.
        case Form::newWebhook: {
            showWebhooksDialog(context, f.c, f.serverId);
            QTRY_VERIFY(f.topDialog() && f.topDialog()->title() == QStringLiteral("Bots & webhooks"));
            AppDialogAction* create = nullptr;
            for (auto* a : f.topDialog()->findChildren<AppDialogAction*>()) {
                if (a->label() == QLatin1String("New webhook")) {
                    create = a;
                }
            }
            QVERIFY(create);
            // The form offers the server's text channels, once they are known.
            QTRY_VERIFY(f.c.read(channelsProvider(f.serverId)).state().isData());
            QTest::mouseClick(create, Qt::LeftButton);
            // Waits for the title to change, since until then the top dialog may still be the list
            // and the field would be sought in the wrong one.
            QTRY_VERIFY(f.topDialog() && f.topDialog()->title() == QStringLiteral("New webhook"));
            break;
        }
        }
        QTRY_VERIFY(f.topDialog() && f.topDialog()->isVisible());
        QLineEdit* field = nullptr;
        // The field is the one the dialog focused by itself; the test never clicks into it. The
        // assignment is repeated on each try until a line edit inside the top dialog has the
        // focus.
        QTRY_VERIFY((field = qobject_cast<QLineEdit*>(QApplication::focusWidget())) && f.topDialog()->isAncestorOf(field));
        // Typing then replaces an existing name: "general" becomes "renamed", not
        // "generalrenamed".
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("renamed"));
        QTest::keyClick(field, Qt::Key_Return);
        // Return was the only thing pressed after typing, so the one matching request comes from
        // it.
        QTRY_COMPARE(f.backend.count(method, path), 1);
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(ServerDialogsTest)
#include "tst_server_dialogs.moc"
