#include "core/platform/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QObject>
#include <QPointer>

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

} // namespace

void addExitStep(QObject* owner, std::function<void()> step)
{
    auto& all = steps();
    std::erase_if(all, [](const ExitStep& s) { return !s.owner; });
    all.push_back({owner, std::move(step)});
}

void hardExit()
{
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
