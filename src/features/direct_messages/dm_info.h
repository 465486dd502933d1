#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrim {

// One direct-message conversation: a channel of the backend with the users taking part.
struct DmInfo {
    QString id;
    QString name;
    // As the backend sends them ("user_id", "display_name", "username", "avatar_url", "status").
    QList<QJsonObject> members;

    // Throws TypeError when "id" is not a text or a member is not an object; a missing or
    // null "name" reads as "Direct Message".
    static DmInfo fromJson(const QJsonObject& json);
    bool operator==(const DmInfo&) const = default;
};

} // namespace ostrim
