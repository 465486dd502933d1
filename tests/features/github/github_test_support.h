#pragma once

#include <QAbstractButton>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "core/platform/url_launcher.h"
#include "core/router/dialog_host.h"
#include "features/auth/session_fixture.h"
#include "shared/models/message.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/toast_host.h"
#include "shared/widgets/widget_test_support.h"
#include "shared/widgets/overlay_test_support.h"

namespace ostrim::testing {

// Records the addresses handed to the browser instead of opening them.
class RecordingLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        opened << url;
        return browser ? browser(url) : true;
    }
    QList<QUrl> opened;
    // What the browser does with an address it is given, and whether it opened.
    std::function<bool(const QUrl&)> browser;
};

// A signed-in session against the local backend, a launcher that records, and a shown
// window with a dialog host over it, in one palette.
struct ViewFixture : SessionFixture {
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    test::ThemedWindow window{HalvoColors::dark(), QSize(900, 700)};

    ViewFixture()
    {
        auto l = launcher;
        c.overrideProvider(urlLauncherProvider.ref(), [l] {
            return std::make_unique<state::StateHolder<std::shared_ptr<UrlLauncher>>>([l](auto&) { return l; });
        });
        DialogHost::install(window.window.get());
        syncWait(auth().login(account.email, account.password));
    }

    template <class W>
    W* show(W* widget)
    {
        window.add(widget);
        if (!window.window->isVisible()) {
            window.show();
        }
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }

    // The toasts now in the window's overlay, oldest first.
    QList<::ostrim::detail::ToastHost*> toasts() const { return test::toastsOnShow(window.window.get()); }
    QStringList toastTexts() const { return test::toastTexts(window.window.get()); }

    // Until every request of that kind has been answered and the client has taken the
    // answers in.
    void waitForAnswers(const QString& method, const QString& part)
    {
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(backend.requests().cbegin(), backend.requests().cend(),
                                             [&](const dev::RecordedRequest& r) {
                                                 return r.method != method || !r.path.contains(part) || r.status != 0;
                                             }),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(answersTakenIn(), 5000);
    }

    DialogRoute* topDialog() const { return test::topDialogRoute(window.window.get()); }

    // Requests of one method whose path contains `part`.
    QList<dev::RecordedRequest> sent(const QString& method, const QString& part) const
    {
        QList<dev::RecordedRequest> found;
        for (const dev::RecordedRequest& r : backend.requests()) {
            if (r.method == method && r.path.contains(part)) {
                found << r;
            }
        }
        return found;
    }
};

inline Message messageWith(const QString& id, const QJsonObject& metadata)
{
    Message m;
    m.id = id;
    m.channelId = QStringLiteral("c1");
    m.authorId = QStringLiteral("bot");
    m.metadata = metadata;
    return m;
}

inline QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// A child button by its accessible name (the label), or nullptr.
template <class B = QAbstractButton>
B* buttonNamed(QWidget* root, const QString& label)
{
    for (B* b : root->findChildren<B*>()) {
        if (b->accessibleName() == label || b->text() == label) {
            return b;
        }
    }
    return nullptr;
}

} // namespace ostrim::testing
