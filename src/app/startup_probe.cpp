#include "app/startup_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <ctime>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#include "app/halvo_app.h"
#include "core/logging/log_categories.h"
#include "core/network/network_config.h"
#include "core/network/realtime_providers.h"
#include "core/router/app_router.h"
#include "features/auth/auth_notifier.h"
#include "features/auth/presentation/auth_field_checks.h"

namespace ostrim {

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

// Resident memory of this process in kB, 0 where /proc is not there.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

// Milliseconds since this process was started (exec), from the kernel's own clock; -1
// where it cannot be read. Its resolution is one clock tick (usually 10 ms).
qint64 sinceExecMs()
{
#ifndef Q_OS_LINUX
    return -1;
#else
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) {
        return -1;
    }
    const double startedS = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double nowS = uptime.readAll().split(' ').first().toDouble();
    return qint64((nowS - startedS) * 1000);
#endif
}

// Which libraries of what is opened on first use (voice and sounds, the credential store)
// are mapped now: "none" at the first frame.
QString lateLibrariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    const QByteArray mapped = maps.readAll();
    QStringList found;
    for (const char* name : {"libostrim_media", "libQt6Multimedia", "libostrim_keyring", "libqt6keychain", "libsecret"}) {
        if (mapped.contains(name)) {
            found << QLatin1String(name);
        }
    }
    return found.isEmpty() ? QStringLiteral("none") : found.join(QLatin1Char(','));
}

QString sizeText(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// What happened to the window from before it was shown: "shown", "maximized" in order.
class WindowLog : public QObject {
public:
    explicit WindowLog(QWidget* window) : QObject(window), _window(window) { window->installEventFilter(this); }
    static inline QPointer<WindowLog> instance;

    QString describe() const
    {
        return QStringLiteral("window=%1 normal=%2 states=%3")
            .arg(sizeText(_window->size()), sizeText(_window->normalGeometry().size()), _events.join(QLatin1Char(',')));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _window && event->type() == QEvent::Show) {
            _events << QStringLiteral("shown");
        } else if (watched == _window && event->type() == QEvent::WindowStateChange
                   && (_window->windowState() & Qt::WindowMaximized)) {
            _events << QStringLiteral("maximized");
        }
        return false;
    }

private:
    QWidget* _window;
    QStringList _events;
};

class StartupProbe : public QObject {
public:
    StartupProbe(HalvoApp* app, state::Container& container, const QElapsedTimer& sinceMain)
        : QObject(app), _app(app), _container(container), _sinceMain(sinceMain), _file(env("OSTRIM_PROBE"))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(qEnvironmentVariableIntValue("OSTRIM_PROBE_TIMEOUT_MS") > 0
                               ? qEnvironmentVariableIntValue("OSTRIM_PROBE_TIMEOUT_MS")
                               : 30000,
                           this, [this] { finish(QStringLiteral("timeout"), 1); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first paint of a screen of the router: the sign-in form or the shell. The
        // figures are taken once that paint, the rest of its frame and the frame's flush to
        // the window are over.
        if (!_framed && event->type() == QEvent::Paint
            && (watched->inherits("ostrim::LoginScreen") || watched->inherits("ostrim::AppShell"))) {
            _framed = true;
            // Ahead of what the client itself queued for after its first frame: the figures
            // are the frame's, not theirs.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() != QEvent::User) {
            return;
        }
        const qint64 mainMs = _sinceMain.elapsed();
        const qint64 execMs = sinceExecMs();
        const qint64 wallNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The processor time of every thread so far, which a loaded machine inflates far less
        // than the wall clock.
        const qint64 cpuMs = qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
        write(QStringLiteral("first_frame exec_ms=%1 main_ms=%2 wall_ns=%3 rss_kb=%4 cpu_ms=%5 path=%6 late=%7 locale=%8 %9")
                  .arg(execMs)
                  .arg(mainMs)
                  .arg(wallNs)
                  .arg(residentKb())
                  .arg(cpuMs)
                  .arg(_app->router()->location().path, lateLibrariesMapped(), QLocale().name(),
                       WindowLog::instance ? WindowLog::instance->describe() : QString()));
        // The screen as it stands once it has settled, before anything is signed in.
        QTimer::singleShot(qEnvironmentVariableIntValue("OSTRIM_PROBE_SETTLE_MS"), this, [this] {
            write(QStringLiteral("sign_in_screen rss_kb=%1").arg(residentKb()));
            follow();
        });
    }

private:
    void follow()
    {
        _auth = _container.watch(authStateProvider.ref(), [this] { step(); });
        _connection = _container.watch(connectionStateProvider.ref(), [this] { step(); });
        step();
    }

    void step()
    {
        if (_done) {
            return;
        }
        AuthNotifier& auth = _container.read(authStateProvider.ref());
        const auto& st = auth.state();
        if (st.isLoading()) {
            return;
        }
        if (st.hasError()) {
            finish(QStringLiteral("sign_in_failed message=") + signInFailureText(st.errorPtr()), 1);
            return;
        }
        const bool signedIn = st.valueOrNull() && st.valueOrNull()->isLoggedIn;
        if (!signedIn) {
            if (_tried || env("OSTRIM_PROBE_EMAIL").isEmpty()) {
                finish(QStringLiteral("signed_out"), _tried ? 1 : 0);
                return;
            }
            _tried = true;
            auth.login(env("OSTRIM_PROBE_EMAIL"), env("OSTRIM_PROBE_PASSWORD"));
            return;
        }
        if (_settling || _container.read(connectionStateProvider.ref()).value() != ConnectionState::connected) {
            return;
        }
        // Signed in and connected: a moment for the first loads, then the figures.
        _settling = true;
        QTimer::singleShot(1000, this, [this] {
            finish(QStringLiteral("home by=%1 rss_kb=%2 path=%3")
                       .arg(_tried ? QStringLiteral("probe") : QStringLiteral("restore"))
                       .arg(residentKb())
                       .arg(_app->router()->location().path),
                   0);
        });
    }

    void write(const QString& line)
    {
        QFile out(_file);
        if (out.open(QIODevice::Append | QIODevice::Text)) {
            out.write(line.toUtf8() + '\n');
        }
    }

    void finish(const QString& line, int code)
    {
        if (_done) {
            return;
        }
        _done = true;
        write(line);
        QCoreApplication::exit(code);
    }

    QPointer<HalvoApp> _app;
    state::Container& _container;
    const QElapsedTimer& _sinceMain;
    QString _file;
    state::Watch _auth;
    state::Watch _connection;
    bool _framed = false;
    bool _tried = false;
    bool _settling = false;
    bool _done = false;
};

} // namespace

void applyDevelopmentBackend(state::Container& container)
{
    const QUrl base(env("OSTRIM_DEV_BACKEND"));
    if (base.isEmpty()) {
        return;
    }
    // Only a backend on this machine: the hook must not become a way to send a user's
    // tokens elsewhere.
    if (!base.isValid() || base.scheme() != QLatin1String("http") || !QHostAddress(base.host()).isLoopback()) {
        qCWarning(lcNetwork, "[Network] OSTRIM_DEV_BACKEND ignored: only http://127.0.0.1:PORT is accepted");
        return;
    }
    // REST, realtime and the update feed all from that one backend.
    Endpoints endpoints;
    endpoints.apiBaseUrl = QUrl(base.toString() + QStringLiteral("/api"));
    QUrl ws = base;
    ws.setScheme(QStringLiteral("ws"));
    ws.setPath(QStringLiteral("/socket/websocket"));
    endpoints.websocketUrl = ws;
    QUrl feed = base;
    feed.setPath(QStringLiteral("/downloads/appcast.xml"));
    endpoints.updateFeedUrl = feed;
    container.overrideProvider(endpointsProvider.ref(), [endpoints] {
        return std::make_unique<state::StateHolder<Endpoints>>([endpoints](auto&) { return endpoints; });
    });
}

void watchStartupWindow(QWidget* window)
{
    if (!env("OSTRIM_PROBE").isEmpty()) {
        WindowLog::instance = new WindowLog(window);
    }
}

void startStartupProbe(HalvoApp* app, state::Container& container, const QElapsedTimer& sinceMain)
{
    if (!env("OSTRIM_PROBE").isEmpty()) {
        new StartupProbe(app, container, sinceMain);
    }
}

} // namespace ostrim
