// Decoding message pages with replies, reactions and attachments, beside the time of
// QJsonDocument::fromJson alone on the same bytes (the floor no reader can beat).

#include "shared/models/message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Builds one record from the index alone, so two runs decode the same shape of data. The divisors
// 3, 4, 5, 7, 25 and 50 decide which optional parts a record gets: 60 has reactions, an attachment
// and a reply, while 61 has none of them.
QJsonObject messageJson(int i, bool nested)
{
    // The index counts seconds into the day, and the multiplication spreads the six fraction
    // digits. Index 3725 gives 01:02:05.498275. The zero padding keeps each field at a fixed
    // width.
    const QString stamp = QStringLiteral("2024-05-01T%1:%2:%3.%4Z")
                              .arg(i / 3600 % 24, 2, 10, QChar('0'))
                              .arg(i / 60 % 60, 2, 10, QChar('0'))
                              .arg(i % 60, 2, 10, QChar('0'))
                              .arg(i * 7919 % 1000000, 6, 10, QChar('0'));
    QJsonObject m{
        {"id", QStringLiteral("msg-%1").arg(i)},
        {"channel_id", "c-general"},
        {"author_id", QStringLiteral("user-%1").arg(i % 37)},
        {"content", QStringLiteral("Message number %1 with a little text to read, as people write.").arg(i)},
        {"type", i % 5 == 0 ? "reply" : "defaultMsg"},
        {"pinned", i % 50 == 0},
        {"created_at", stamp},
        {"edited_at", i % 7 == 0 ? QJsonValue(stamp) : QJsonValue()},
        {"author_username", QStringLiteral("user%1").arg(i % 37)},
        {"author_display_name", QStringLiteral("User %1").arg(i % 37)},
        {"author_avatar_url", QStringLiteral("https://cdn.example/avatars/%1.png").arg(i % 37)},
        {"nonce", QJsonValue()},
    };
    if (i % 3 == 0) {
        m["reactions"] = QJsonArray{
            QJsonObject{{"emoji", "👍"}, {"count", 3}, {"reacted", true}, {"user_ids", QJsonArray{"user-1", "user-2", "user-3"}}},
            QJsonObject{{"emoji", "🎉"}, {"count", 1}, {"user_ids", QJsonArray{"user-4"}}},
        };
    }
    if (i % 4 == 0) {
        m["attachments"] = QJsonArray{QJsonObject{{"id", QStringLiteral("att-%1").arg(i)},
                                                  {"filename", "screenshot.png"},
                                                  {"content_type", "image/png"},
                                                  {"size_bytes", 204800 + i},
                                                  {"url", QStringLiteral("https://cdn.example/files/%1.png").arg(i)},
                                                  {"width", 1280},
                                                  {"height", 720}}};
    }
    // The replied-to message is embedded whole, one level deep: message 5 holds message 4 with its
    // attachment, and passing false stops the nesting there.
    if (i % 5 == 0 && nested) {
        m["reply_to_id"] = QStringLiteral("msg-%1").arg(i - 1);
        m["reply_to"] = messageJson(i - 1, false);
    }
    if (i % 25 == 0)
        m["metadata"] = QJsonObject{{"kind", "cs2_match"}, {"score", QJsonArray{13, 11}}, {"map", "de_mirage"}};
    return m;
}

QByteArray page(int count)
{
    QJsonArray array;
    // Starts at 1 because index 0 counts as a reply and would embed a message numbered -1.
    for (int i = 1; i <= count; ++i)
        array.append(messageJson(i, true));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void parseOnly(benchmark::State &state)
{
    // The page is built before the loop, so its cost stays out of the timing.
    const QByteArray bytes = page(int(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc.array().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void parseAndDecode(benchmark::State &state)
{
    const QByteArray bytes = page(int(state.range(0)));
    for (auto _ : state) {
        // The array shares the parsed data and keeps it alive after the temporary document is
        // gone.
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QList<ostrim::Message> messages;
        // One allocation up front keeps list growth out of the figure.
        messages.reserve(array.size());
        for (const QJsonValueConstRef value : array)
            messages.append(ostrim::Message::fromJson(value.toObject()));
        benchmark::DoNotOptimize(messages.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The readers' own share: the same records from an already parsed document.
void decodeParsed(benchmark::State &state)
{
    // Parsing happens once, untimed. No byte rate is reported, since the loop reads no text.
    const QJsonArray array = QJsonDocument::fromJson(page(int(state.range(0)))).array();
    for (auto _ : state) {
        QList<ostrim::Message> messages;
        messages.reserve(array.size());
        for (const QJsonValueConstRef value : array)
            messages.append(ostrim::Message::fromJson(value.toObject()));
        benchmark::DoNotOptimize(messages.data());
    }
}

} // namespace

// All three use the same page sizes, so parseAndDecode can be compared with the other two at each
// size.
BENCHMARK(parseOnly)->Arg(50)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseAndDecode)->Arg(50)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decodeParsed)->Arg(50)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
