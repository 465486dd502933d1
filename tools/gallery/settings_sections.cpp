// The settings page's rows and groups in the gallery, in every state a row can be in.
// They are built without preferences, so the gallery never writes the user's own.
#include <QVBoxLayout>

#include "shared/widgets/settings_views.h"
#include "gallery_section.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/number_stepper.h"

namespace ostrim::gallery {

// Builds a single section. The option structs are filled in first and then passed to the rows, so
// a state is chosen by which fields are set and the rest keep their defaults.
QList<GallerySection> settingsSections()
{
    return {
        {QStringLiteral("Settings rows and groups"), [] {
             auto* box = new QWidget;
             auto* column = new QVBoxLayout(box);
             column->setContentsMargins(0, 0, 0, 0);
             column->addWidget(new SectionHeader(QStringLiteral("Appearance"), QStringLiteral("How Ostrim looks on this machine.")));
             SettingRowOptions toggle;
             toggle.description = QStringLiteral("Repeated avatars are hidden within the grouping window");
             // The callback ignores the new value: the toggle can be tried out, but nothing is
             // stored.
             toggle.trailing = new DesktopToggle(true, [](bool) {});
             SettingRowOptions modified;
             modified.description = QStringLiteral("How close together messages must be to group");
             modified.trailing = new NumberStepper(5, 1, 60, 1, [](int) {}, QStringLiteral("min"));
             // The modified flag and onReset are set together on this row alone, so it is the one
             // that shows a changed setting with a way back. The reset does nothing here.
             modified.modified = true;
             modified.onReset = [] {};
             SettingRowOptions action;
             action.description = QStringLiteral("Change the password you sign in with");
             // This row has a tap handler in place of a trailing control. The handler is empty but
             // still set, which is different from leaving onTap out as the two rows above do.
             action.onTap = [] {};
             // The empty callback after the rows is given to this group and left out of the
             // Preferences group below, so both forms can be compared.
             column->addWidget(new SettingsGroup(QStringLiteral("Messages"),
                                                 {new SettingRow(QStringLiteral("view_agenda_outlined"), QStringLiteral("Compact message grouping"), toggle),
                                                  new SettingRow(QStringLiteral("timelapse_rounded"), QStringLiteral("Grouping window"), modified),
                                                  new SettingRow(QStringLiteral("key_rounded"), QStringLiteral("Password"), action)},
                                                 [] {}));
             SettingRowOptions danger;
             danger.description = QStringLiteral("Put every preference on this page back to its default");
             danger.onTap = [] {};
             // Marks the row as destructive. Its tap handler is empty, so nothing is reset from
             // the gallery.
             danger.danger = true;
             column->addWidget(new SettingsGroup(
                 QStringLiteral("Preferences"), {new SettingRow(QStringLiteral("restart_alt_rounded"), QStringLiteral("Reset all settings"), danger)}));
             return box;
         }},
    };
}

} // namespace ostrim::gallery
