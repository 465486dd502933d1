#pragma once
// One include for holders: the container, plain value holders and async holders.
#include "core/state/async_holder.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/state_holder.h"
