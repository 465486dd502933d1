// Feeds arbitrary bytes, decoded as JSON, to every record reader. Each input must give a
// record or a clean DecodeError; a record that reads must write back to JSON that reads
// to an equal record with an equal hash.

#include "shared/models/channel.h"
#include "shared/models/message.h"
#include "shared/models/server.h"
#include "shared/models/user.h"
#include "shared/models/user_profile.h"
#include "shared/utils/decode_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s\n%s\n", what, qPrintable(detail));
    std::abort();
}

template <typename Record>
void readAndRoundTrip(const QJsonObject &json)
{
    Record record;
    try {
        record = Record::fromJson(json);
    } catch (const ostrim::DecodeError &) {
        return;
    }
    const QString text = record.toString();
    Record again;
    try {
        again = Record::fromJson(record.toJson());
    } catch (const ostrim::DecodeError &e) {
        fail("written record does not read back", e.message() + u'\n' + text);
    }
    if (!(again == record))
        fail("written record reads back different", text + u'\n' + again.toString());
    if (qHash(again) != qHash(record))
        fail("equal records hash differently", text);
}

void readAll(const QJsonObject &json)
{
    readAndRoundTrip<ostrim::Message>(json);
    readAndRoundTrip<ostrim::Attachment>(json);
    readAndRoundTrip<ostrim::Reaction>(json);
    readAndRoundTrip<ostrim::Channel>(json);
    readAndRoundTrip<ostrim::ChannelCategory>(json);
    readAndRoundTrip<ostrim::Server>(json);
    readAndRoundTrip<ostrim::User>(json);
    try {
        (void)ostrim::UserProfile::fromJson(json);
    } catch (const ostrim::DecodeError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A fixed offset without daylight saving: local values then round-trip exactly,
    // while the local conversions still shift the wall clock.
    qputenv("TZ", "XST-5:30");
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (doc.isObject()) {
        readAll(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValueConstRef element : doc.array()) {
            if (element.isObject())
                readAll(element.toObject());
        }
    }
    return 0;
}
