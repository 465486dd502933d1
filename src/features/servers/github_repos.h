#pragma once

#include <QJsonObject>
#include <QList>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// Whether the signed-in user has linked a GitHub account: only an answer that says
// "connected": true counts. Failures reach the caller.
QCoro::Task<bool> fetchGitHubLinked(state::Container& container);

// The linked account's repositories as the backend lists them (each with "full_name");
// an answer without a list gives none. Failures reach the caller.
QCoro::Task<QList<QJsonObject>> fetchGitHubRepos(state::Container& container);

} // namespace ostrim
