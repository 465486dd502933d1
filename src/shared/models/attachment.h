#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ostrim {

// One uploaded file of a message.
struct Attachment {
    QString id{};
    QString filename{};
    QString contentType{}; // the media type
    qint64 sizeBytes = 0;
    QString url{};
    std::optional<qint64> width{}; // pixel size of an image
    std::optional<qint64> height{};

    // Strict: throws TypeError (shared/utils/decode_error.h).
    static Attachment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    friend bool operator==(const Attachment &, const Attachment &) = default;
};

size_t qHash(const Attachment &attachment, size_t seed = 0);

} // namespace ostrim
