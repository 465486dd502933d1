#pragma once

#include <memory>

#include <QPointer>

#include "core/state/container.h"

namespace ostrim {

class ApiClient;

// The REST client, read at the moment of a call through a container that services keep a
// weak reference to; a call after the container is gone fails instead of crashing.
std::shared_ptr<ApiClient> apiClientOf(const QPointer<state::Container>& container);

} // namespace ostrim
