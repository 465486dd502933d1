#include "core/platform/instance_lock.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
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
    // Opened without sharing: a second open fails for as long as this handle lives.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? State::heldByAnother : State::unavailable;
    }
    _handle = h;
    return State::taken;
}

void InstanceLock::unlock()
{
    if (_handle) {
        CloseHandle(static_cast<HANDLE>(_handle));
        _handle = nullptr;
    }
}

bool InstanceLock::isLocked() const { return _handle != nullptr; }

#else

InstanceLock::State InstanceLock::tryLock(const QString& path)
{
    unlock();
    const QByteArray native = QFile::encodeName(path);
    // Never through a link planted at the name.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
