#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

#include <QString>
#include <QStringList>

namespace ostrim {

// A write or removal that did not reach the disk. The in-memory values are unchanged.
class PreferenceStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's preferences as typed values in one JSON file, each entry tagged with its
// type ({"key": {"t": "int", "v": 400}}), so a value reads back as what was stored on
// every platform. Every change rewrites the file atomically.
class PreferenceStore {
public:
    using Value = std::variant<bool, qint64, double, QString, QStringList>;

    explicit PreferenceStore(QString filePath);

    // The application's store ("preferences.json" under the per-user config folder),
    // created on first use, unless a test has installed its own.
    static PreferenceStore& instance();
    // Installs the store instance() returns (not owned); nullptr restores the default.
    static void setInstance(PreferenceStore* store);

    const QString& filePath() const { return _path; }
    // There was no file when the store was opened: a first start of this client.
    bool startedWithoutFile() const { return _startedWithoutFile; }

    std::map<QString, Value> all() const { return _values; }
    std::optional<Value> value(const QString& key) const;
    bool contains(const QString& key) const { return _values.count(key) != 0; }

    // None when the key is absent or holds another type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;

    // Both throw PreferenceStoreError when the file cannot be written; the value is then
    // not changed in memory either.
    void set(const QString& key, Value value);
    void remove(const QString& key);

    // The type tag a value is stored with: "bool", "int", "double", "string", "string_list".
    static QString typeName(const Value& value);

private:
    void load();
    void save(const std::map<QString, Value>& values);

    QString _path;
    std::map<QString, Value> _values;
    // The file held something we could not read: it is copied aside before the first write.
    bool _keepBackup = false;
    bool _startedWithoutFile = false;
};

} // namespace ostrim
