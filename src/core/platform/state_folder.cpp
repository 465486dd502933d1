#include "core/platform/state_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ostrim {

QString _stateDir()
{
#ifdef Q_OS_WIN
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    return QDir::cleanPath((base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/Ostrim"));
#else
    // Qt checks that the runtime folder is the user's own and private, and makes one when
    // XDG_RUNTIME_DIR is not set.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        return QDir::cleanPath(runtime + QStringLiteral("/Ostrim"));
    }
    // Qt refuses a runtime folder that is not the user's own (another user made it first).
    return QDir::cleanPath(QDir::tempPath() + QStringLiteral("/ostrim-%1").arg(::getuid()));
#endif
}

QString _raiseFile()
{
    const QString dir = _stateDir();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/raise.signal");
}

QString singleInstanceSocketName()
{
#ifdef Q_OS_WIN
    QString user = qEnvironmentVariable("USERNAME");
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QStringLiteral("ostrim-") + user;
#else
    return _stateDir() + QStringLiteral("/ostrim.sock");
#endif
}

bool ensurePrivateFolder(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
#ifdef Q_OS_UNIX
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // Made, or found, and then looked at where it stands: a folder that another start or
    // another user made between a look and the making is judged like any other.
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }
    return (st.st_mode & 077) == 0 || ::chmod(native.constData(), 0700) == 0;
#else
    const QFileInfo info(path);
    if (info.isSymLink()) {
        return false;
    }
    if (info.isDir()) {
        return true;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    return QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
           || QFileInfo(path).isDir();
#endif
}

bool writeFileNoFollow(const QString& path, const QByteArray& content)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    return ::close(fd) == 0;
#else
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(content) == content.size() && file.flush();
#endif
}

} // namespace ostrim
