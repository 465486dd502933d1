/*
 * Keeps the preferences in a map in memory and mirrors them to one JSON file. The constructor
 * loads the file once, and later reads are answered from the map alone. A change is made on a copy
 * of the map, which is saved whole and only then becomes the current one. Entries that decode
 * refuses are left out of the map, and they make the next save copy the old file aside before
 * replacing it.
 */
#include "core/settings/preference_store.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/logging/log_categories.h"

namespace ostrim {

namespace {

// Whoever installs a store must keep it alive until another one, or nullptr, takes its place.
PreferenceStore* installedStore = nullptr;

const QString kType = QStringLiteral("t");
const QString kValue = QStringLiteral("v");

QJsonObject encode(const PreferenceStore::Value& value)
{
    QJsonObject entry{{kType, PreferenceStore::typeName(value)}};
    std::visit(
        [&entry](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // QJsonValue cannot be built from a QStringList, so the list goes through QJsonArray;
            // the other four types convert directly.
            if constexpr (std::is_same_v<T, QStringList>) {
                entry.insert(kValue, QJsonArray::fromStringList(v));
            } else {
                entry.insert(kValue, QJsonValue(v));
            }
        },
        value);
    return entry;
}

// None when the entry is not one we wrote: unknown tag, or a value of another JSON type.
std::optional<PreferenceStore::Value> decode(const QJsonValue& raw)
{
    // A raw value that is not an object turns into an empty one here, so a bare 5 gets an empty
    // tag and falls through to the final nullopt.
    const QJsonObject entry = raw.toObject();
    const QString type = entry.value(kType).toString();
    const QJsonValue v = entry.value(kValue);
    if (type == QLatin1String("bool") && v.isBool()) {
        return v.toBool();
    }
    if (type == QLatin1String("int") && v.isDouble()) {
        const qint64 i = v.toInteger();
        // JSON has a single number type, so the tag alone does not prove an integer. toInteger
        // gives 0 for a fraction, and comparing back exposes that: 2.5 becomes 0, which differs
        // from 2.5, and is refused, while 400 stays 400 and passes.
        if (QJsonValue(i) == v) {
            return i;
        }
        return std::nullopt;
    }
    if (type == QLatin1String("double") && v.isDouble()) {
        return v.toDouble();
    }
    if (type == QLatin1String("string") && v.isString()) {
        return v.toString();
    }
    if (type == QLatin1String("string_list") && v.isArray()) {
        QStringList list;
        for (const QJsonValue& item : v.toArray()) {
            // One item that is not a string refuses the whole list instead of shortening it, so
            // load knows that a backup is needed.
            if (!item.isString()) {
                return std::nullopt;
            }
            list.append(item.toString());
        }
        return list;
    }
    return std::nullopt;
}

// The first free "<file>.bak", "<file>.1.bak", ... beside the file.
QString backupPathFor(const QString& path)
{
    QString candidate = path + QStringLiteral(".bak");
    // QFile::copy does not overwrite, so the name must be free. With ".bak" and ".1.bak" both
    // taken, the loop ends on ".2.bak".
    for (int i = 1; QFileInfo::exists(candidate); ++i) {
        candidate = path + QStringLiteral(".%1.bak").arg(i);
    }
    return candidate;
}

} // namespace

PreferenceStore::PreferenceStore(QString filePath) : _path(std::move(filePath)) { load(); }

PreferenceStore& PreferenceStore::instance()
{
    if (installedStore) {
        return *installedStore;
    }
    static std::unique_ptr<PreferenceStore> appStore;
    if (!appStore) {
        // This folder depends on the application's name, which must therefore be set before the
        // first call; the path is not worked out again later.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        appStore = std::make_unique<PreferenceStore>(dir + QStringLiteral("/preferences.json"));
    }
    return *appStore;
}

void PreferenceStore::setInstance(PreferenceStore* store) { installedStore = store; }

QString PreferenceStore::typeName(const Value& value)
{
    // Indexed by the variant's alternative, so the order must follow PreferenceStore::Value. The
    // texts are also what decode compares with; changing one here alone makes stored entries
    // unreadable.
    static const char* const names[] = {"bool", "int", "double", "string", "string_list"};
    return QString::fromLatin1(names[value.index()]);
}

std::optional<PreferenceStore::Value> PreferenceStore::value(const QString& key) const
{
    auto it = _values.find(key);
    if (it == _values.end()) {
        return std::nullopt;
    }
    return it->second;
}

namespace {
template <class T>
std::optional<T> typed(const std::map<QString, PreferenceStore::Value>& values, const QString& key)
{
    auto it = values.find(key);
    if (it == values.end()) {
        return std::nullopt;
    }
    // Nothing is converted: a stored qint64 400 read through doubleValue gives none, not 400.0.
    if (const T* v = std::get_if<T>(&it->second)) {
        return *v;
    }
    return std::nullopt;
}
} // namespace

std::optional<bool> PreferenceStore::boolValue(const QString& key) const { return typed<bool>(_values, key); }
std::optional<qint64> PreferenceStore::intValue(const QString& key) const { return typed<qint64>(_values, key); }
std::optional<double> PreferenceStore::doubleValue(const QString& key) const { return typed<double>(_values, key); }
std::optional<QString> PreferenceStore::stringValue(const QString& key) const { return typed<QString>(_values, key); }
std::optional<QStringList> PreferenceStore::stringListValue(const QString& key) const
{
    return typed<QStringList>(_values, key);
}

void PreferenceStore::set(const QString& key, Value value)
{
    auto next = _values;
    next[key] = std::move(value);
    save(next);
    _values = std::move(next);
}

void PreferenceStore::remove(const QString& key)
{
    // An absent key returns before save, so it causes no write and cannot fail.
    if (!_values.count(key)) {
        return;
    }
    auto next = _values;
    next.erase(key);
    save(next);
    _values = std::move(next);
}

void PreferenceStore::load()
{
    QFile file(_path);
    if (!file.exists()) {
        _startedWithoutFile = true;
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPreferences).noquote() << "[Prefs] Cannot read" << _path << "-" << file.errorString();
        // The map stays empty although the file may hold values, and the next save would replace
        // them all, hence the copy.
        _keepBackup = true;
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcPreferences).noquote() << "[Prefs] Ignoring unreadable" << _path;
        _keepBackup = true;
        return;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // Readable entries are kept even when a neighbour is refused.
        if (auto v = decode(it.value())) {
            _values.emplace(it.key(), std::move(*v));
        } else {
            // Rewriting would drop this entry: keep the original file aside first.
            _keepBackup = true;
        }
    }
}

void PreferenceStore::save(const std::map<QString, Value>& values)
{
    // If the file has vanished since loading there is nothing to copy, and trying would only block
    // the save.
    if (_keepBackup && QFileInfo::exists(_path)) {
        const QString backup = backupPathFor(_path);
        if (!QFile::copy(_path, backup)) {
            throw PreferenceStoreError(
                QStringLiteral("Cannot keep a copy of %1 before rewriting it").arg(_path).toStdString());
        }
        qCWarning(lcPreferences).noquote() << "[Prefs] Kept the previous file as" << backup;
    }
    // Cleared once the copy exists, so later saves from this store make no further ones.
    _keepBackup = false;

    QJsonObject root;
    for (const auto& [key, value] : values) {
        root.insert(key, encode(value));
    }
    // QSaveFile does not create folders, and on a first start this one may be absent. If it cannot
    // be made, the open below fails and throws.
    QDir().mkpath(QFileInfo(_path).absolutePath());
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PreferenceStoreError(QStringLiteral("Cannot write %1: %2").arg(_path, file.errorString()).toStdString());
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // QSaveFile remembers a failed write and then refuses to commit, so this one check covers the
    // write above too. Until the commit succeeds, the previous file stays in place.
    if (!file.commit()) {
        throw PreferenceStoreError(QStringLiteral("Cannot write %1: %2").arg(_path, file.errorString()).toStdString());
    }
}

} // namespace ostrim
