/*
 * Defines the four states of a connection and makes them storable in a QVariant.
 */
#pragma once

#include <QMetaType>
#include <QString>

namespace ostrim {

enum class ConnectionState { disconnected, connecting, connected, reconnecting };

QString connectionStateName(ConnectionState state);

} // namespace ostrim

Q_DECLARE_METATYPE(ostrim::ConnectionState)
