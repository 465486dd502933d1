// The yardstick of bench/startup.sh: a bare Qt Widgets window with one label, built by the
// script in the same run. It reports like the client's start-up probe does: the wall clock
// when its first frame has been flushed to the window, and its resident memory then and a
// moment later.
// Built with OSTRIM_BARE_EXTRAS, it also shows a line in each of the four Inter weights the
// sign-in screen uses and three icons of the icon font, loaded the way the client loads it,
// and reads the address given as its argument right after its first frame, as the client's
// update check does: how much of the client's start is only the cost of its fonts and of the
// one request its first minute must make.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#ifdef OSTRIM_BARE_EXTRAS
#include <QFont>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#endif

#include <chrono>
#include <ctime>

namespace {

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

void write(const QString& line)
{
    QFile out(qEnvironmentVariable("OSTRIM_PROBE"));
    if (out.open(QIODevice::Append | QIODevice::Text)) {
        out.write(line.toUtf8() + '\n');
    }
}

class FirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("label")) {
            _seen = true;
            // Handled once the paint that holds the label, and its flush, are over; taken
            // the way the client's probe takes its own.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }

    void customEvent(QEvent* event) override
    {
        if (event->type() != QEvent::User) {
            return;
        }
        const qint64 wall =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        const qint64 cpuMs = qint64(std::clock()) * 1000 / CLOCKS_PER_SEC;
        write(QStringLiteral("first_frame wall_ns=%1 rss_kb=%2 cpu_ms=%3").arg(wall).arg(residentKb()).arg(cpuMs));
#ifdef OSTRIM_BARE_EXTRAS
        if (QCoreApplication::arguments().size() > 1) {
            auto* network = new QNetworkAccessManager(this);
            QNetworkReply* reply = network->get(QNetworkRequest(QUrl(QCoreApplication::arguments().at(1))));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        }
#endif
        QTimer::singleShot(qEnvironmentVariableIntValue("OSTRIM_PROBE_SETTLE_MS"), [] {
            write(QStringLiteral("sign_in_screen rss_kb=%1").arg(residentKb()));
            QCoreApplication::quit();
        });
    }

private:
    bool _seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrame probe;
    app.installEventFilter(&probe);
    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Hello"));
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
#ifdef OSTRIM_BARE_EXTRAS
    {
        QFontDatabase::families();
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        for (const int weight : {400, 500, 600, 700}) {
            auto* line = new QLabel(QStringLiteral("Welcome back to Ostrim, weight %1").arg(weight));
            QFont font(QStringLiteral("Inter"));
            font.setPixelSize(14);
            font.setWeight(QFont::Weight(weight));
            line->setFont(font);
            layout->addWidget(line);
        }
        auto* icons = new QLabel(QStringLiteral("mail lock visibility"));
        QFont iconFont(QStringLiteral("Material Icons"));
        iconFont.setPixelSize(18);
        icons->setFont(iconFont);
        layout->addWidget(icons);
    }
#endif
    window.show();
    return QApplication::exec();
}
