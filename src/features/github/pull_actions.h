#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"

namespace ostrim {

// How long the calls that wait on the backend's language model may take to answer. The
// client's usual 30 s would report a slow summary or proposal as a failure while the
// backend is still working on it.
inline constexpr std::chrono::milliseconds modelReceiveTimeout{std::chrono::seconds(120)};

struct SummaryRequest {
    QString owner;
    QString repo;
    qint64 number = 0;
    QString title;
    std::optional<QString> body;      // sent when given, also when empty
    std::optional<QString> channelId; // sent when given
};

struct ReviewRequest {
    QString owner;
    QString repo;
    qint64 number = 0;
    QString event; // "APPROVE", "REQUEST_CHANGES" or "COMMENT"
    QString body;  // sent only when not empty
};

// The two writes of the pull-request screen. Failures reach the caller.
class PullActions {
public:
    explicit PullActions(state::Container& container, std::chrono::milliseconds modelTimeout = modelReceiveTimeout);

    // The answer's "summary", or the empty text when it has none; a non-text summary fails.
    QCoro::Task<QString> summarize(SummaryRequest request);
    QCoro::Task<> submitReview(ReviewRequest request);

private:
    QPointer<state::Container> _container;
    std::chrono::milliseconds _modelTimeout;
};

inline const state::StateProvider<std::shared_ptr<PullActions>> pullActionsProvider{
    [](state::StateHolder<std::shared_ptr<PullActions>>& self) { return std::make_shared<PullActions>(self.container()); }};

} // namespace ostrim
