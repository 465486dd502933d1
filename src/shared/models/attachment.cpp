/*
 * Converts an attachment to and from its JSON record and gives it a debug text and a hash. Reading
 * goes through the strict json helpers, so a bad field throws and no half-filled attachment gets
 * out. A member added to the struct has to be added to all four functions by hand; only equality
 * follows by itself.
 */
#include "shared/models/attachment.h"

#include "shared/models/json_read.h"
#include "shared/models/record_form.h"

namespace ostrim {

using namespace Qt::StringLiterals;

Attachment Attachment::fromJson(const QJsonObject &json)
{
    Attachment a;
    a.id = json::requireText(json, "id"_L1);
    a.filename = json::requireText(json, "filename"_L1);
    a.contentType = json::requireText(json, "content_type"_L1);
    a.sizeBytes = json::requireInteger(json, "size_bytes"_L1);
    a.url = json::requireText(json, "url"_L1);
    // Only the pixel sizes may be missing or null; a size given as text still throws.
    a.width = json::optionalInteger(json, "width"_L1);
    a.height = json::optionalInteger(json, "height"_L1);
    return a;
}

QJsonObject Attachment::toJson() const
{
    // The keys match those fromJson reads. A missing width is written as null, which reads back as
    // none.
    return {
        {"id"_L1, id},
        {"filename"_L1, filename},
        {"content_type"_L1, contentType},
        {"size_bytes"_L1, sizeBytes},
        {"url"_L1, url},
        {"width"_L1, json::orNull(width)},
        {"height"_L1, json::orNull(height)},
    };
}

QString Attachment::toString() const
{
    return detail::RecordText("Attachment")
        .field("id", id)
        .field("filename", filename)
        .field("contentType", contentType)
        .field("sizeBytes", sizeBytes)
        .field("url", url)
        .field("width", width)
        .field("height", height)
        .done();
}

// Covers the same members as the defaulted equality, so equal attachments get equal hashes for one
// seed.
size_t qHash(const Attachment &a, size_t seed)
{
    return detail::RecordHash("Attachment", seed)
        .add(a.id)
        .add(a.filename)
        .add(a.contentType)
        .add(a.sizeBytes)
        .add(a.url)
        .add(a.width)
        .add(a.height)
        .done();
}

} // namespace ostrim
