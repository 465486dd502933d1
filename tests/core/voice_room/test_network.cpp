#include "voice_test_support.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ostrim::testing {

QString enterTestNetwork()
{
    if (unshare(CLONE_NEWNET) != 0) {
        return QStringLiteral("unshare(CLONE_NEWNET) failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The voice engine gathers no loopback candidates, so media needs real interfaces;
    // these exist only inside this namespace. (Interface names starting with "veth" are
    // skipped by the server's ICE, hence "ovr".)
    const char* steps[] = {
        "ip link set lo up",
        "ip link add ovr0 type veth peer name ovr1",
        "ip addr add 198.18.0.1/24 dev ovr0",
        "ip addr add 198.18.0.2/24 dev ovr1",
        "ip link set ovr0 up",
        "ip link set ovr1 up",
    };
    for (const char* step : steps) {
        if (std::system(step) != 0) {
            return QStringLiteral("\"%1\" failed").arg(QString::fromLatin1(step));
        }
    }
    return {};
}

} // namespace ostrim::testing
