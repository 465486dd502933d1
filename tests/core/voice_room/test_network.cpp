#include "voice_test_support.h"

#include <sched.h>
#include <unistd.h>

#include <QTemporaryFile>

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

namespace {

bool nftables(const QString& rules)
{
    QTemporaryFile file;
    if (!file.open()) {
        return false;
    }
    file.write(rules.toUtf8());
    file.flush();
    return std::system(qPrintable(QStringLiteral("nft -f %1").arg(file.fileName()))) == 0;
}

} // namespace

bool cutNetwork(Cut cut, int port)
{
    restoreNetwork();
    if (cut == Cut::otherUsersMedia || cut == Cut::ourMedia || cut == Cut::ourLink) {
        // What one user's sockets send marks their flows; the answers on those are dropped too.
        const uint user = cut == Cut::otherUsersMedia ? uint(kOtherUser) : getuid();
        QString rules = QStringLiteral("add table inet cut\n"
                                       "add chain inet cut out { type filter hook output priority 0; }\n"
                                       "add chain inet cut in { type filter hook input priority 0; }\n"
                                       "add rule inet cut out meta skuid %1 meta l4proto udp ct mark set 1\n")
                            .arg(user);
        if (cut == Cut::ourLink) {
            rules += QStringLiteral("add rule inet cut out meta skuid %1 tcp dport %2 ct mark set 1\n").arg(user).arg(port);
        }
        return nftables(rules + QStringLiteral("add rule inet cut out ct mark 1 drop\n"
                                               "add rule inet cut in ct mark 1 drop\n"));
    }
    QString rules = QStringLiteral("add table inet cut\n"
                                   "add chain inet cut in { type filter hook input priority 0; }\n"
                                   "add rule inet cut in meta l4proto udp drop\n");
    if (cut == Cut::mediaButChecks) {
        // A connectivity check carries the fixed cookie four bytes into the payload.
        rules.insert(rules.lastIndexOf(QStringLiteral("add rule")),
                     QStringLiteral("add rule inet cut in meta l4proto udp @th,96,32 0x2112a442 accept\n"));
    }
    if (cut == Cut::link) {
        rules += QStringLiteral("add rule inet cut in tcp dport %1 drop\nadd rule inet cut in tcp sport %1 drop\n").arg(port);
    }
    return nftables(rules);
}

void restoreNetwork()
{
    std::system("nft delete table inet cut 2>/dev/null");
}

} // namespace ostrim::testing
