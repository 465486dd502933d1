/*
 * Applies each preference change to the store first and to the map second, then notifies the
 * watchers through publish. Loading replaces the whole map, while setting or resetting touches one
 * key of a copy. Until load has run, stored values are not in the map and reads give defaults.
 */
#include "core/settings/prefs_controller.h"

#include <stdexcept>

namespace ostrim {

QString PrefsController::unsupportedTypeMessage(const QString& key, const QString& typeName)
{
    return QStringLiteral("Pref \"%1\" holds an unsupported type %2. "
                          "The preference store holds bool, int, double, String and List<String> values only.")
        .arg(key, typeName);
}

PreferenceStore& PrefsController::store()
{
    if (!_store) {
        _store = &PreferenceStore::instance();
    }
    return *_store;
}

void PrefsController::publish(PrefMap map)
{
    _map = std::move(map);
    notifyChanged();
}

void PrefsController::load() { publish(store().all()); }

void PrefsController::set(const QString& key, const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        setValue(key, value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Widened to qint64, the store's one integer type, so an int 5 set here is found by a
        // Pref<qint64>.
        setValue(key, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        setValue(key, value.toDouble());
        return;
    case QMetaType::QString:
        setValue(key, value.toString());
        return;
    case QMetaType::QStringList:
        setValue(key, value.toStringList());
        return;
    default:
        break;
    }
    const char* name = value.typeName();
    throw std::invalid_argument(
        unsupportedTypeMessage(key, name ? QString::fromLatin1(name) : QStringLiteral("null")).toStdString());
}

void PrefsController::setValue(const QString& key, PreferenceStore::Value value)
{
    // Copied, not moved, because the map below still needs the value.
    store().set(key, value);
    // The map current after the write, so overlapping writes to other keys survive.
    PrefMap next = _map;
    next[key] = std::move(value);
    publish(std::move(next));
}

void PrefsController::resetKey(const QString& key)
{
    store().remove(key);
    PrefMap next = _map;
    next.erase(key);
    publish(std::move(next));
}

void PrefsController::resetAll()
{
    // Each reset publishes on its own. If the store throws part-way, the earlier resets stay in
    // force and the later keys are untouched.
    Prefs::forEach([this](const auto& pref) { reset(pref); });
}

} // namespace ostrim
