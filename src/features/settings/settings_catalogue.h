#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "features/settings/settings_model.h"
#include "shared/widgets/kit_button.h"

namespace ostrim {

struct SectionBuilder {
    SettingsSection section;
    std::function<SectionSpec()> build;
};

// Every section that has content, in navigation order (Profile has none of its own).
const std::vector<SectionBuilder>& kSectionBuilders();

SectionSpec accountSection();
SectionSpec privacySection();
SectionSpec appearanceSection();
SectionSpec accessibilitySection();
SectionSpec textImagesSection();
SectionSpec notificationsSection();
SectionSpec voiceSection();
SectionSpec keybindsSection();
SectionSpec appWindowSection();
SectionSpec advancedSection();

// "keybinds." + group + "." + the label with every run outside a-z and 0-9 made one "_".
QString keybindRowId(const QString& group, const QString& label);

// The twelve preferences "Reset all settings" puts back, in order.
QStringList resetAllKeys();

// Asks first; then resets the twelve preferences one after the other and, while the page
// is still shown, says so.
QCoro::Task<> resetAllSettings(QWidget* context, state::Container& container);

// Puts the signed-in user's id on the clipboard; without a user it does nothing at all.
QCoro::Task<> copyUserId(QWidget* context, state::Container& container);

// "Check now": asks the one update checker; an offer opens the update dialog, being up to
// date and a failed check each say so in a toast of their own.
class UpdateCheckButton : public detail::KitButton {
    Q_OBJECT
public:
    explicit UpdateCheckButton(state::Container& container, QWidget* parent = nullptr);

    static QString upToDateText();
    static QString failedText();

private:
    QCoro::Task<> check();

    state::Container& _container;
};

} // namespace ostrim
