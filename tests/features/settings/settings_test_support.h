#pragma once

#include <QTemporaryDir>
#include <QTest>

#include "core/settings/preference_store.h"
#include "shared/widgets/overlay_test_support.h"

namespace ostrim::testing {

// A preference file of the test's own, installed as the store every holder uses.
struct TempPrefs {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    TempPrefs() : store(std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json"))))
    {
        PreferenceStore::setInstance(store.get());
    }
    ~TempPrefs() { PreferenceStore::setInstance(nullptr); }
};

inline QStringList toastsIn(QWidget* window) { return test::toastTexts(window); }

} // namespace ostrim::testing
