/*
 * Keeps the steps under rising keys, so the map's order is the order of adding, and runs them one
 * at a time from a copy. A step leaves the map when its owner is disposed.
 */
#include "features/auth/sign_out_steps.h"

#include <QDebug>
#include <QList>
#include <QPointer>

#include <exception>
#include <utility>

#include "core/logging/log_categories.h"

namespace ostrim {

void SignOutSteps::add(state::Holder& owner, Step step)
{
    const quint64 key = ++_next;
    _steps.emplace(key, std::move(step));
    // The owner may be disposed after this holder is gone, so the callback must not rely on
    // `this`.
    QPointer<SignOutSteps> self(this);
    owner.onDispose([self, key] {
        if (self) {
            self->_steps.erase(key);
        }
    });
}

QCoro::Task<> SignOutSteps::run()
{
    // Taken now: a step may end its owner, which takes the step away.
    QList<Step> steps;
    for (const auto& [key, step] : _steps) {
        steps << step;
    }
    for (const Step& step : steps) {
        try {
            co_await step();
        } catch (const std::exception& e) {
            qCWarning(lcAuth).noquote() << "[Auth] a step before signing out failed:" << e.what();
        } catch (...) {
        }
    }
}

} // namespace ostrim
