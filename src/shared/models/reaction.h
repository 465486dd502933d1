#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ostrim {

// One emoji on a message with how many reacted and who.
struct Reaction {
    QString emoji{};
    qint64 count = 0;
    bool reacted = false; // the signed-in user is among the reacting users
    QStringList userIds{};

    // Strict: throws TypeError (shared/utils/decode_error.h). Also reads the reaction
    // lists of realtime events.
    static Reaction fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    friend bool operator==(const Reaction &, const Reaction &) = default;
};

size_t qHash(const Reaction &reaction, size_t seed = 0);

} // namespace ostrim
