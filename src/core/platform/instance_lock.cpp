/*
 * Holds one file exclusively, through an unshared handle on Windows and through flock on a
 * descriptor elsewhere. That handle or descriptor is the whole state: isLocked only tests it, and
 * closing it releases the lock, as the destructor does too.
 */
#include "core/platform/instance_lock.h"

#ifdef Q_OS_WIN
#include "core/platform/instance_lock_win.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <QFile>

namespace ostrim {

InstanceLock::~InstanceLock() { unlock(); }

#ifdef Q_OS_WIN

InstanceLock::State InstanceLock::tryLock(const QString& path)
{
    unlock();
    switch (win::lockFile(path.toStdWString(), &_handle)) {
    case win::FileLock::taken:
        return State::taken;
    case win::FileLock::heldByAnother:
        return State::heldByAnother;
    case win::FileLock::unavailable:
        break;
    }
    return State::unavailable;
}

void InstanceLock::unlock()
{
    win::unlockFile(_handle);
    _handle = nullptr;
}

bool InstanceLock::isLocked() const { return _handle != nullptr; }

#else

InstanceLock::State InstanceLock::tryLock(const QString& path)
{
    // Let go first: flock belongs to each separate open, so a second open of the same path would
    // be refused by this object's own lock.
    unlock();
    const QByteArray native = QFile::encodeName(path);
    // Never through a link planted at the name.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? State::heldByAnother : State::unavailable;
    }
    _fd = fd;
    return State::taken;
}

void InstanceLock::unlock()
{
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

bool InstanceLock::isLocked() const { return _fd >= 0; }

#endif

} // namespace ostrim
