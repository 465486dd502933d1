/*
 * Ends the process at once after running the registered steps, and turns termination signals into
 * an ordinary quit. A signal travels as one byte through a socket pair to the event loop, which
 * calls quit outside the handler. The steps sit in one process-wide list and run in the order they
 * were added.
 */
#include "core/platform/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#ifndef _WIN32
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ostrim {

namespace {

struct ExitStep {
    QPointer<QObject> owner;
    std::function<void()> step;
};

std::vector<ExitStep>& steps()
{
    static std::vector<ExitStep> all;
    return all;
}

std::function<void(int)>& exitFunction()
{
    static std::function<void(int)> f;
    return f;
}

#ifndef _WIN32
// A signal handler may do next to nothing: it writes a byte that the event loop reads.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}
#endif

} // namespace

void quitOnTerminationSignals(QObject* context, std::function<void()> quit)
{
#ifndef _WIN32
    // The pair is made once and reused by later calls; if it cannot be made, the signals keep
    // their previous handling.
    if (terminationPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, context);
    // A second signal during the quit's short wait for the backend does not quit again.
    auto once = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit), once] {
        char byte;
        [[maybe_unused]] const auto read = ::read(terminationPipe[0], &byte, 1);
        if (!std::exchange(*once, true)) {
            quit();
        }
    });
    // Installed last, so that the handler has a pair to write to from its first run.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
#else
    Q_UNUSED(context);
    Q_UNUSED(quit);
#endif
}

void addExitStep(QObject* owner, std::function<void()> step)
{
    auto& all = steps();
    // Steps whose owner is gone leave the list here, so it does not grow with dead entries.
    std::erase_if(all, [](const ExitStep& s) { return !s.owner; });
    all.push_back({owner, std::move(step)});
}

void hardExit()
{
    // A copy, because a step may add another and reallocate the list. The owner is tested at its
    // turn, since an earlier step may have destroyed it.
    const std::vector<ExitStep> now = steps();
    for (const ExitStep& s : now) {
        if (s.owner && s.step) {
            s.step();
        }
    }
    if (const auto& f = exitFunction()) {
        f(0);
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

void setExitFunctionForTests(std::function<void(int code)> exit) { exitFunction() = std::move(exit); }

} // namespace ostrim
