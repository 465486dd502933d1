#pragma once

#include <QString>

namespace ostrim {

// A lock on a file that the system holds for this process and lets go when the process ends,
// however it ends: a killed or crashed client leaves nothing that keeps the next start out.
// Taking it writes nothing and syncs nothing, so the common start pays next to nothing.
class InstanceLock {
public:
    enum class State { taken, heldByAnother, unavailable };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. The file stays when the lock is let go: removing it could
    // hand one lock to two starts (one holding the removed file, one a new one).
    State tryLock(const QString& path);
    void unlock();
    bool isLocked() const;

private:
#ifdef Q_OS_WIN
    void* _handle = nullptr;
#else
    int _fd = -1;
#endif
};

} // namespace ostrim
