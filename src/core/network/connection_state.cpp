/*
 * Maps each connection state to a fixed text spelled like its enumerator; a value outside the
 * enumeration gives a null string.
 */
#include "core/network/connection_state.h"

namespace ostrim {

QString connectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::disconnected: return QStringLiteral("disconnected");
    case ConnectionState::connecting: return QStringLiteral("connecting");
    case ConnectionState::connected: return QStringLiteral("connected");
    case ConnectionState::reconnecting: return QStringLiteral("reconnecting");
    }
    return {};
}

} // namespace ostrim
