/*
 * Describes the settings page as data: each section function returns a SectionSpec of panels and
 * groups, whose rows carry texts, search keywords and closures for the control, the live
 * description and the tap. Nothing is drawn until such a closure is called with a container.
 * Controls write through the container and are refreshed by keepLive, so a toggle shows what the
 * state holds and not just what was last clicked. The closures keep references to the container
 * and the providers, which must outlive the widgets made from them. The end of the code holds the
 * actions that rows start: resetting everything, copying the user ID and checking for updates.
 */
#include "features/settings/settings_catalogue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>

#include "core/logging/log_categories.h"
#include "core/settings/appearance_prefs_provider.h"
#include "core/settings/preference_store.h"
#include "core/settings/sound_prefs_provider.h"
#include "core/settings/window_behavior_provider.h"
#include "core/theme/app_typography.h"
#include "core/theme/theme_provider.h"
#include "core/update/update_checker.h"
#include "core/version/version.h"
#include "features/auth/auth_notifier.h"
#include "features/github/presentation/github_connect_dialog.h"
#include "features/settings/presentation/credential_dialogs.h"
#include "features/settings/presentation/profile_editor.h"
#include "features/settings/presentation/settings_panels.h"
#include "features/update/presentation/update_dialog.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/screen_share_quality.h"
#include "features/voice/voice_settings.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/key_cap.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/number_stepper.h"
#include "shared/widgets/segmented_control.h"
#include "shared/widgets/toast.h"

namespace ostrim {

namespace {

const QString kVersion = QString::fromLatin1(kAppVersion);

// Fills in the fields that every row has. The caller adds what makes the row do something:
// control, describe, pref, onTap or danger. A row with a live description passes nullopt here and
// sets describe.
SettingSpec row(QString id, QString icon, QString label, std::optional<QString> description, QStringList keywords)
{
    SettingSpec s;
    s.id = std::move(id);
    s.icon = std::move(icon);
    s.label = std::move(label);
    s.description = std::move(description);
    s.keywords = std::move(keywords);
    return s;
}

// A failed write of the store leaves the old value showing; nothing else is to be done.
template <class F>
void writeLogged(const QString& key, F&& write)
{
    // Only exceptions derived from std::exception are stopped here; the key is used for the log
    // line alone.
    try {
        write();
    } catch (const std::exception& e) {
        qCWarning(lcSettings) << "[Settings] could not store" << key << e.what();
    }
}

// T is deduced from both the preference and the value, so the two types must match exactly. That
// is why callers with an int or a rounded double convert to qint64 first.
template <class T>
void setPrefLogged(state::Container& c, const Pref<T>& pref, T value)
{
    writeLogged(pref.key, [&] { PrefsRef(c).setPref(pref, std::move(value)); });
}

// Returns a factory, not a widget: each call makes a new toggle without a parent, which the caller
// has to place. The preference is copied into the closures, so they do not depend on the
// argument's lifetime.
SettingControl prefToggle(const Pref<bool>& pref)
{
    return [pref](QWidget*, state::Container& c) -> QWidget* {
        auto* toggle = new DesktopToggle(pref.defaultValue, [&c, pref](bool v) { setPrefLogged(c, pref, v); });
        // Runs once right away, so the default given to the constructor is replaced by the stored
        // value before the toggle is returned. Afterwards it runs on each change of the
        // preference. The toggle owns the access, so the watch ends with it.
        keepLive(toggle, c, [toggle, pref](SettingsAccess& a) { toggle->setValue(a.pref(pref)); });
        return toggle;
    };
}

// The counterpart of prefToggle for settings held by a notifier, which must offer key(), set() and
// current(). The provider is captured by reference, so it has to be a long-lived object and not a
// temporary.
template <class N>
SettingControl notifierToggle(const state::Provider<N>& provider)
{
    return [&provider](QWidget*, state::Container& c) -> QWidget* {
        auto* toggle = new DesktopToggle(true, [&c, &provider](bool v) {
            writeLogged(c.read(provider.ref()).key(), [&] { c.read(provider.ref()).set(v); });
        });
        // The true passed to the constructor is only a starting value; this first refresh
        // overwrites it with the notifier's current one.
        keepLive(toggle, c, [toggle, &provider](SettingsAccess& a) { toggle->setValue(a.watch(provider.ref()).current()); });
        return toggle;
    };
}

// The preference is read through the access, so the row's text switches between the two sentences
// as soon as the value changes, wherever the change was made.
SettingDescribe prefOnOff(const Pref<bool>& pref, QString on, QString off)
{
    return [pref, on, off](SettingsAccess& a) -> std::optional<QString> { return a.pref(pref) ? on : off; };
}

template <class N>
SettingDescribe notifierOnOff(const state::Provider<N>& provider, QString on, QString off)
{
    // The two texts are copied into the closure, while the provider is held by reference and must
    // outlive the spec.
    return [&provider, on, off](SettingsAccess& a) -> std::optional<QString> {
        return a.watch(provider.ref()).current() ? on : off;
    };
}

// Reads through the access, so a description using it is refreshed when the sign-in state changes.
// Gives nullopt both when the state has no value and when it has one without a user; callers need
// not tell these apart.
std::optional<User> currentUser(SettingsAccess& a)
{
    const auto* st = a.watch(authStateProvider.ref()).valueOrNull();
    return st ? st->currentUser : std::nullopt;
}

// The comparison is exact and case-sensitive, so the names must equal the group titles in
// keybindsSection. A renamed or new group falls through to the plain keyboard icon.
QString iconForShortcutGroup(const QString& group)
{
    if (group == QLatin1String("Navigate")) {
        return QStringLiteral("explore_outlined");
    }
    if (group == QLatin1String("Layout")) {
        return QStringLiteral("view_quilt_outlined");
    }
    if (group == QLatin1String("Voice")) {
        return QStringLiteral("mic_none_rounded");
    }
    if (group == QLatin1String("Composer")) {
        return QStringLiteral("edit_note_rounded");
    }
    return QStringLiteral("keyboard_outlined");
}

// The keys of a shortcut, each in a cap as the title bar draws them.
QWidget* keyHint(const QString& keys) { return KeyCap::row(keys, KeyCap::shortcutLook()); }

} // namespace

// Derives a row id from the visible texts: "Voice" and "Mute / unmute" give
// "keybinds.voice.mute_unmute", since the whole run " / " becomes one underscore. Changing a label
// therefore changes its id, and two labels of one group that differ only in punctuation would get
// the same id.
QString keybindRowId(const QString& group, const QString& label)
{
    // Static, so the pattern is compiled once. It lists only lower-case letters, which is why the
    // label is lowered before the replacement.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    return QStringLiteral("keybinds.") + group.toLower() + QLatin1Char('.') + label.toLower().replace(others, QStringLiteral("_"));
}

QStringList resetAllKeys()
{
    QStringList keys;
    // The lambda is generic because the preferences have different value types; only the key,
    // which they share, is collected.
    Prefs::forEach([&keys](const auto& pref) { keys << pref.key; });
    return keys;
}

// These rows have no control and no pref: they open a dialog or run an action when tapped. Email
// and user ID describe themselves live, so they follow the signed-in user while the page is open.
SectionSpec accountSection()
{
    SettingsGroupSpec account{QStringLiteral("Account"), {}};
    SettingSpec edit = row("account.edit_profile", "edit_outlined", "Edit profile", QStringLiteral("Display name, avatar, banner and about me"),
                           {"avatar", "banner", "bio", "about", "name"});
    edit.onTap = [](QWidget* ctx, state::Container& c) { showEditProfileDialog(ctx, c); };
    account.settings.push_back(edit);

    SettingSpec email = row("account.email", "alternate_email_rounded", "Email", std::nullopt, {"address", "mail", "login", "sign in"});
    email.describe = [](SettingsAccess& a) -> std::optional<QString> {
        const std::optional<User> user = currentUser(a);
        // A user without an address and one with an empty address are shown alike, as is the case
        // of no user at all.
        return user && user->email && !user->email->isEmpty() ? *user->email : QStringLiteral("Not available");
    };
    email.onTap = [](QWidget* ctx, state::Container& c) { showChangeEmailDialog(ctx, c); };
    account.settings.push_back(email);

    SettingSpec password = row("account.password", "key_rounded", "Password", QStringLiteral("Change the password you sign in with"),
                               {"credential", "security", "change"});
    password.onTap = [](QWidget* ctx, state::Container& c) { showChangePasswordDialog(ctx, c); };
    account.settings.push_back(password);

    SettingSpec userId = row("account.user_id", "badge_outlined", "Copy user ID", std::nullopt, {"id", "identifier", "developer"});
    userId.describe = [](SettingsAccess& a) -> std::optional<QString> {
        const std::optional<User> user = currentUser(a);
        // Without a user this is an empty string and not nullopt, so the row still has a
        // description, with no text in it.
        return user ? user->id : QString();
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and does not need its
    // handle to finish.
    userId.onTap = [](QWidget* ctx, state::Container& c) { copyUserId(ctx, c); };
    account.settings.push_back(userId);

    SettingsGroupSpec connections{QStringLiteral("Connections"), {}};
    SettingSpec github = row("account.github", "code_rounded", "GitHub", QStringLiteral("Connect your GitHub account for dev servers"),
                             {"git", "repo", "integration", "oauth"});
    github.onTap = [](QWidget* ctx, state::Container& c) { showGitHubConnectDialog(ctx, c); };
    connections.settings.push_back(github);
    return SectionSpec{{}, {account, connections}};
}

SectionSpec privacySection()
{
    // The first member of a SectionSpec is its list of panels, the second its groups. This section
    // is a single panel and has no rows.
    return SectionSpec{{[](QWidget*, state::Container& c) -> QWidget* { return new BlockedUsersPanel(c); }}, {}};
}

// Mixes two kinds of storage: theme, compact grouping and panel widths go through notifiers, while
// the grouping window and the clock are preferences. Only the latter set the pref field, and there
// the control must read and write the same preference that pref names.
SectionSpec appearanceSection()
{
    SettingsGroupSpec theme{QStringLiteral("Theme"), {}};
    SettingSpec mode = row("appearance.theme", "dark_mode_outlined", "Theme", QStringLiteral("Follows your system when set to System"),
                           {"dark", "light", "colour", "color", "night"});
    mode.control = [](QWidget*, state::Container& c) -> QWidget* {
        auto* control = new SegmentedControl<ThemeMode>(
            {{ThemeMode::dark, QStringLiteral("Dark"), std::nullopt},
             {ThemeMode::light, QStringLiteral("Light"), std::nullopt},
             {ThemeMode::system, QStringLiteral("System"), std::nullopt}},
            ThemeMode::dark, [&c](const ThemeMode& m) {
                // The key is passed only to name the setting in the log if the write throws; the
                // notifier does the storing.
                writeLogged(ThemeModeNotifier::key, [&] { c.read(themeModeProvider.ref()).setThemeMode(m); });
            });
        // Selects the segment from the notifier, so the control also follows a theme change made
        // elsewhere. The dark value given above lasts only until this first run.
        keepLive(control, c, [control](SettingsAccess& a) { control->setValue(a.watch(themeModeProvider.ref()).current()); });
        return control;
    };
    theme.settings.push_back(mode);

    SettingsGroupSpec messages{QStringLiteral("Messages"), {}};
    SettingSpec compact = row("appearance.compact_grouping", "view_agenda_outlined", "Compact message grouping", std::nullopt,
                              {"cozy", "compact", "density", "avatars"});
    compact.describe = notifierOnOff(compactGroupingProvider, "Repeated avatars are hidden within the grouping window",
                                     "Every message shows its own avatar and time");
    compact.control = notifierToggle(compactGroupingProvider);
    messages.settings.push_back(compact);

    SettingSpec window = row("appearance.grouping_window", "timelapse_rounded", "Grouping window",
                             QStringLiteral("How close together messages must be to group"), {"minutes", "time", "gap", "run"});
    window.pref = SettingPref::of(Prefs::groupingWindowMinutes);
    window.control = [](QWidget*, state::Container& c) -> QWidget* {
        // The stepper works in int and the preference in qint64, so the value is converted on the
        // way in and back again in the refresh below.
        auto* stepper = new NumberStepper(2, 1, 60, 1, [&c](int v) { setPrefLogged(c, Prefs::groupingWindowMinutes, qint64(v)); },
                                          QStringLiteral("min"));
        keepLive(stepper, c, [stepper](SettingsAccess& a) { stepper->setValue(int(a.pref(Prefs::groupingWindowMinutes))); });
        return stepper;
    };
    messages.settings.push_back(window);

    SettingSpec clock = row("appearance.clock", "schedule_rounded", "Clock", QStringLiteral("How times are written on messages"),
                            {"24 hour", "12 hour", "am", "pm", "time"});
    clock.pref = SettingPref::of(Prefs::clock24h);
    clock.control = [](QWidget*, state::Container& c) -> QWidget* {
        // The segments carry the stored bool itself: false is the 12-hour form and true the
        // 24-hour one, each labelled with the same time written its way.
        auto* control = new SegmentedControl<bool>({{false, QStringLiteral("1:30 pm"), std::nullopt}, {true, QStringLiteral("13:30"), std::nullopt}},
                                                   true, [&c](const bool& v) { setPrefLogged(c, Prefs::clock24h, v); });
        keepLive(control, c, [control](SettingsAccess& a) { control->setValue(a.pref(Prefs::clock24h)); });
        return control;
    };
    messages.settings.push_back(clock);

    SettingsGroupSpec panels{QStringLiteral("Panels"), {}};
    SettingSpec widths = row("appearance.remember_widths", "view_column_outlined", "Remember panel widths", std::nullopt,
                             {"sidebar", "members", "layout", "resize"});
    widths.describe = notifierOnOff(rememberPanelWidthsProvider, "Dragged pane widths are restored on the next launch",
                                    "Every launch starts from the default widths");
    widths.control = notifierToggle(rememberPanelWidthsProvider);
    panels.settings.push_back(widths);
    return SectionSpec{{}, {theme, messages, panels}};
}

namespace {

// One preference offered in two sections. Both rows watch it, so switching one also moves the
// other. The id is a parameter because the rows must stay distinguishable, and the keywords are
// those that suit each section.
SettingSpec alwaysTimestamps(const char* id, QStringList keywords)
{
    SettingSpec s = row(id, "access_time_rounded", "Always show timestamps",
                        QStringLiteral("Grouped messages show their time without hovering first"), std::move(keywords));
    s.pref = SettingPref::of(Prefs::alwaysShowTimestamps);
    s.control = prefToggle(Prefs::alwaysShowTimestamps);
    return s;
}

// Ties the row's pref field and its toggle to the same preference in one place, so they cannot
// drift apart. A caller that wants the text to follow the value passes nullopt as description and
// sets describe on the result.
SettingSpec prefRow(const char* id, const char* icon, const char* label, std::optional<QString> description, QStringList keywords,
                    const Pref<bool>& pref)
{
    SettingSpec s = row(id, icon, label, std::move(description), std::move(keywords));
    s.pref = SettingPref::of(pref);
    s.control = prefToggle(pref);
    return s;
}

} // namespace

SectionSpec accessibilitySection()
{
    SettingSpec motion = prefRow("a11y.reduced_motion", "animation_rounded", "Reduce motion", std::nullopt,
                                 {"animation", "motion", "transition", "vestibular"}, Prefs::reducedMotion);
    // The texts say what happens in each state, so "on" here describes motion being switched off.
    motion.describe = prefOnOff(Prefs::reducedMotion, "Transitions and control animations are switched off",
                                "Panels, menus and toggles animate as they change");
    return SectionSpec{{},
                       {{QStringLiteral("Motion"), {motion}},
                        {QStringLiteral("Reading"), {alwaysTimestamps("a11y.always_timestamps", {"time", "hover", "pointer"})}}}};
}

SectionSpec textImagesSection()
{
    SettingSpec enter = prefRow("text.enter_sends", "keyboard_return_rounded", "Enter sends the message", std::nullopt,
                                {"newline", "return", "send", "shift"}, Prefs::enterSends);
    // The description names the key for a new line in the current mode, so it must change together
    // with what the message field does on Enter.
    enter.describe = prefOnOff(Prefs::enterSends, "Shift + Enter starts a new line", "Enter starts a new line, Ctrl + Enter sends");

    SettingSpec embed = prefRow("text.auto_embed", "image_outlined", "Show images in the message list", std::nullopt,
                                {"embed", "inline", "preview", "attachment"}, Prefs::autoEmbedImages);
    embed.describe = prefOnOff(Prefs::autoEmbedImages, "Image attachments are drawn inline", "Image attachments appear as files to open");

    SettingSpec width = row("text.embed_width", "photo_size_select_large_rounded", "Largest image size",
                            QStringLiteral("How wide an inline image is allowed to be"), {"width", "size", "thumbnail", "big"});
    width.pref = SettingPref::of(Prefs::imageEmbedWidth);
    width.control = [](QWidget*, state::Container& c) -> QWidget* {
        // The slider delivers a double, and both the stored value and the label round it the same
        // way: 433.6 is stored as 434 and shown as "434px". Using a different rounding in one of
        // them would let the label disagree with the preference.
        auto* slider = new DesktopSlider(
            400, 200, 800, 12, [&c](double v) { setPrefLogged(c, Prefs::imageEmbedWidth, qint64(std::lround(v))); }, 160,
            [](double v) { return QString::number(std::lround(v)) + QStringLiteral("px"); });
        keepLive(slider, c, [slider](SettingsAccess& a) { slider->setValue(double(a.pref(Prefs::imageEmbedWidth))); });
        return slider;
    };
    return SectionSpec{{},
                       {{QStringLiteral("Composer"), {enter}},
                        {QStringLiteral("Timestamps"), {alwaysTimestamps("text.always_timestamps", {"time", "hover", "date"})}},
                        {QStringLiteral("Images"), {embed, width}}}};
}

// The interruption rows are preferences and the two sound rows are notifiers, which is why the
// sounds are built with row and notifierToggle instead of prefRow. The muted servers come as a
// panel, separate from the groups.
SectionSpec notificationsSection()
{
    SettingsGroupSpec interruptions{
        QStringLiteral("Interruptions"),
        {prefRow("notifications.desktop", "desktop_windows_outlined", "Desktop notifications",
                 QStringLiteral("The system toast, outside the Ostrim window"), {"native", "os", "windows", "toast", "popup"},
                 Prefs::desktopNotifications),
         prefRow("notifications.dnd", "do_not_disturb_on_outlined", "Quiet while Do Not Disturb",
                 QStringLiteral("Nothing pings while your status is Do Not Disturb"), {"dnd", "busy", "status", "silence", "mute"},
                 Prefs::suppressInDnd),
         prefRow("notifications.in_voice", "headset_mic_outlined", "Quiet while in voice",
                 QStringLiteral("Nothing pings while you are in a voice channel"), {"call", "voice", "streaming", "game", "mute"},
                 Prefs::suppressInVoice)}};
    SettingSpec messageSounds = row("notifications.message_sounds", "notifications_active_outlined", "Notification sounds",
                                    QStringLiteral("Play a sound for new messages"), {"sound", "audio", "ping", "chime"});
    messageSounds.control = notifierToggle(notificationSoundsProvider);
    SettingSpec voiceSounds = row("notifications.voice_sounds", "graphic_eq_rounded", "Join & leave sounds",
                                  QStringLiteral("Play a sound when someone joins or leaves voice"), {"voice", "join", "leave", "sound"});
    voiceSounds.control = notifierToggle(voiceSoundsProvider);
    return SectionSpec{{[](QWidget*, state::Container& c) -> QWidget* { return new MutedServersPanel(c); }},
                       {interruptions, {QStringLiteral("Sounds"), {messageSounds, voiceSounds}}}};
}

SectionSpec voiceSection()
{
    // The processing flags: a change stores the flag and re-applies it to a running call.
    const auto processingRow = [](const char* id, const char* icon, const char* label, const char* description,
                                  QStringList keywords, const state::StateProvider<bool>& provider, AudioProcessing which) {
        // Built from plain C strings; the description goes through fromUtf8, so it may hold
        // characters outside Latin-1.
        SettingSpec s = row(QLatin1String(id), QLatin1String(icon), QLatin1String(label), QString::fromUtf8(description),
                            std::move(keywords));
        // The provider and the enum value have to name the same flag: the toggle shows what the
        // provider holds, while a click goes to applyAudioProcessing under the enum value. A
        // mismatched pair would change one flag and display another. Capturing the provider by
        // reference is sound after this lambda returns because it refers to the provider object,
        // not to the parameter.
        s.control = [&provider, which](QWidget*, state::Container& c) -> QWidget* {
            auto* toggle = new DesktopToggle(c.read(provider.ref()).value(),
                                             [&c, which](bool v) { applyAudioProcessing(c, which, v); });
            keepLive(toggle, c, [toggle, &provider](SettingsAccess& a) { toggle->setValue(a.watch(provider.ref()).value()); });
            return toggle;
        };
        return s;
    };
    SettingsGroupSpec processing{
        QStringLiteral("Processing"),
        {processingRow("voice.noise_suppression", "noise_aware_rounded", "Noise suppression",
                       "Cuts background noise from your microphone", {"krisp", "background", "fan", "keyboard"},
                       noiseSuppressionEnabledProvider, AudioProcessing::noiseSuppression),
         processingRow("voice.echo_cancellation", "surround_sound_rounded", "Echo cancellation",
                       "Stops your speakers feeding back into the channel", {"feedback", "speakers", "loop"},
                       echoCancellationEnabledProvider, AudioProcessing::echoCancellation),
         processingRow("voice.auto_gain", "auto_fix_high_rounded", "Automatic gain", "Evens out your microphone level",
                       {"agc", "volume", "level", "quiet", "loud"}, autoGainControlEnabledProvider, AudioProcessing::autoGain)}};

    SettingSpec quality = row("voice.share_quality", "high_quality_rounded", "Quality", std::nullopt,
                              {"resolution", "fps", "bitrate", "stream"});
    quality.describe = [](SettingsAccess& a) -> std::optional<QString> {
        // Watched, so changing the quality in the controls of this row rewrites the text above
        // them.
        const ScreenShareQuality q = a.watch(screenShareQualityProvider.ref()).value();
        // Up to 30 frames per second the text stays general; above that it warns about the cost
        // and gives the bitrate.
        if (fpsOf(q.frameRate) <= 30) {
            return QStringLiteral("What your shared screen is captured and sent at");
        }
        // Dividing by 1000.0 keeps the fraction: 7500 kbps becomes "7.5", where an integer
        // division would leave 7.
        return QStringLiteral("Smooth motion, at about %1 Mbps up and a heavier CPU load")
            .arg(QString::number(q.maxBitrateKbps() / 1000.0, 'f', 1));
    };
    quality.control = [](QWidget*, state::Container& c) -> QWidget* { return new ScreenShareQualityControls(c); };

    SettingSpec brightness = row("voice.share_brightness", "brightness_medium_rounded", "Brightness", std::nullopt,
                                 {"dim", "exposure", "bright"});
    brightness.describe = [](SettingsAccess& a) -> std::optional<QString> {
        const double value = a.watch(screenShareBrightnessProvider.ref()).value();
        // At full brightness nothing is dimmed, so the text explains the purpose instead of a
        // percentage. Below it the value is shown rounded: 0.75 reads "dimmed to 75%".
        if (value >= 1.0) {
            return QStringLiteral("Dim shared screens that arrive over-exposed");
        }
        return QStringLiteral("Shared screens dimmed to %1%").arg(qRound(value * 100));
    };
    brightness.control = [](QWidget*, state::Container& c) -> QWidget* {
        // Starts from the stored brightness and is then kept at it by the refresh below. The label
        // multiplies by 100 and rounds as the description does, so both show the same percentage.
        auto* slider = new DesktopSlider(
            c.read(screenShareBrightnessProvider.ref()).value(), 0.5, 1.0, std::nullopt,
            [&c](double v) { setScreenShareBrightness(c, v); }, 160,
            [](double v) { return QString::number(qRound(v * 100)) + QLatin1Char('%'); });
        keepLive(slider, c, [slider](SettingsAccess& a) { slider->setValue(a.watch(screenShareBrightnessProvider.ref()).value()); });
        return slider;
    };
    SettingsGroupSpec share{QStringLiteral("Screen share"), {quality, brightness}};

    SettingPanel devices = [](QWidget*, state::Container& c) -> QWidget* { return new VoiceDevicesPanel(c); };
    return SectionSpec{{devices}, {processing, share}};
}

// A read-only list: each row's control just draws the key caps, and no row has a pref or a tap.
// The table does not bind anything, so it has to be kept in step by hand with the shortcuts the
// application really handles.
SectionSpec keybindsSection()
{
    struct Bind {
        const char* label;
        const char* keys;
    };
    const QList<std::pair<QString, QList<Bind>>> table{
        {"Navigate", {{"Command palette", "Ctrl K"}, {"Search in channel", "Ctrl F"}, {"Previous / next channel", "Ctrl Alt ↑ ↓"}, {"Jump to server", "Ctrl 1-9"}}},
        {"Layout", {{"Toggle sidebar", "Ctrl B"}, {"Toggle members", "Ctrl ⇧ M"}, {"Settings", "Ctrl ,"}}},
        {"Voice", {{"Mute / unmute", "Ctrl ⇧ D"}, {"Deafen", "Ctrl ⇧ H"}}},
        {"Composer", {{"Send", "Enter"}, {"Newline", "⇧ Enter"}, {"Cancel reply / close", "Esc"}}},
    };
    SectionSpec spec;
    for (const auto& [group, binds] : table) {
        SettingsGroupSpec g{group, {}};
        for (const Bind& b : binds) {
            // The literals hold arrows and the shift sign, so they are decoded as UTF-8; reading
            // them as Latin-1 would garble the caps.
            const QString label = QString::fromUtf8(b.label);
            const QString keys = QString::fromUtf8(b.keys);
            // A row can be found by its keys as well as by the words of its label. For "Mute /
            // unmute" the list is shortcut, hotkey, keybind, "ctrl ⇧ d", then "mute", "/" and
            // "unmute".
            QStringList keywords{"shortcut", "hotkey", "keybind", keys.toLower()};
            keywords += label.toLower().split(QLatin1Char(' '));
            SettingSpec s = row(keybindRowId(group, label), iconForShortcutGroup(group), label, std::nullopt, keywords);
            // The text is captured by value because the closure outlives this loop iteration.
            s.control = [keys](QWidget*, state::Container&) { return keyHint(keys); };
            g.settings.push_back(s);
        }
        spec.groups.push_back(g);
    }
    return spec;
}

// The tray row is held by a notifier and the maximized row by a preference, yet both describe the
// effect of their current state. The version row takes its number from kVersion, as the up-to-date
// message does, so the two agree.
SectionSpec appWindowSection()
{
    SettingSpec tray = row("app.close_to_tray", "close_fullscreen_rounded", "Keep running in the tray", std::nullopt,
                           {"tray", "close", "background", "minimise"});
    tray.describe = notifierOnOff(closeToTrayProvider, "Closing the window keeps Ostrim in the system tray",
                                  "Closing the window quits Ostrim completely");
    tray.control = notifierToggle(closeToTrayProvider);
    SettingSpec maximized = prefRow("app.start_maximized", "open_in_full_rounded", "Start maximized", std::nullopt,
                                    {"fullscreen", "window", "startup", "launch"}, Prefs::windowMaximized);
    maximized.describe = prefOnOff(Prefs::windowMaximized, "Ostrim opens filling the screen", "Ostrim opens at the size you last left it");
    SettingSpec version = row("app.version", "system_update_alt_rounded", QStringLiteral("Version ") + kVersion,
                              QStringLiteral("Checks hourly and when the window regains focus"), {"update", "version", "release", "upgrade"});
    version.control = [](QWidget*, state::Container& c) -> QWidget* { return new UpdateCheckButton(c); };
    return SectionSpec{{}, {{QStringLiteral("Window"), {tray, maximized}}, {QStringLiteral("Updates"), {version}}}};
}

SectionSpec advancedSection()
{
    SettingSpec reset = row("advanced.reset_all", "restart_alt_rounded", "Reset all settings",
                            QStringLiteral("Put every preference on this page back to its default"), {"reset", "default", "clear", "factory"});
    // Marks the row as dangerous, which SettingRow shows by drawing icon and label in the danger
    // colour. The tap does not reset anything by itself; resetAllSettings asks first.
    reset.danger = true;
    reset.onTap = [](QWidget* ctx, state::Container& c) { resetAllSettings(ctx, c); };
    return SectionSpec{{}, {{QStringLiteral("Preferences"), {reset}}}};
}

// The table keeps functions and not finished specs, so calling a builder makes a fresh SectionSpec
// each time. A new section needs an entry here besides its function. Being a local static, the
// table is built on first use.
const std::vector<SectionBuilder>& kSectionBuilders()
{
    using S = SettingsSection;
    static const std::vector<SectionBuilder> builders{
        {S::account, accountSection},
        {S::privacy, privacySection},
        {S::appearance, appearanceSection},
        {S::accessibility, accessibilitySection},
        {S::textImages, textImagesSection},
        {S::notifications, notificationsSection},
        {S::voice, voiceSection},
        {S::keybinds, keybindsSection},
        {S::appWindow, appWindowSection},
        {S::advanced, advancedSection},
    };
    return builders;
}

QCoro::Task<> resetAllSettings(QWidget* context, state::Container& container)
{
    // The page can be closed and destroyed while the dialog waits for an answer. The guarded
    // pointer turns null then, where the plain one would dangle.
    QPointer<QWidget> page(context);
    const bool confirmed = co_await showConfirmDialog(
        context, QStringLiteral("Reset all settings?"),
        QStringLiteral("Every preference goes back to its default. Your account, servers and messages are not affected."),
        QStringLiteral("Reset"));
    // Stops on a refusal and also when the page has gone, so a confirmation that arrives after the
    // page was destroyed resets nothing.
    if (!confirmed || !page) {
        co_return;
    }
    PrefsController& prefs = container.read(prefsProvider.ref());
    try {
        prefs.resetAll();
    } catch (const std::exception& e) {
        qCWarning(lcSettings) << "[Settings] reset of all settings failed:" << e.what();
        // Ends before the toast, so success is never announced after a failure; the log is the
        // only trace of it.
        co_return;
    }
    showToast(page, QStringLiteral("Settings reset to defaults"));
}

// Never suspends: the co_return only makes it a coroutine, and it has run to its end by the time
// the caller gets the task. That is why the plain context pointer needs no guard here, unlike in
// resetAllSettings.
QCoro::Task<> copyUserId(QWidget* context, state::Container& container)
{
    // Read once instead of watched, since only the user at the moment of the tap matters. Without
    // one the clipboard keeps its content and no toast appears.
    const AuthState* st = container.read(authStateProvider.ref()).valueOrNull();
    if (!st || !st->currentUser) {
        co_return;
    }
    QGuiApplication::clipboard()->setText(st->currentUser->id);
    showToast(context, QStringLiteral("User ID copied"));
}

UpdateCheckButton::UpdateCheckButton(state::Container& container, QWidget* parent)
    : detail::KitButton(QStringLiteral("Check now"), detail::ButtonKind::outlined, parent), _container(container)
{
    setObjectName(QStringLiteral("updateCheckButton"));
    // The task of check is dropped; it keeps running by itself and guards against the button being
    // destroyed meanwhile.
    connect(this, &QAbstractButton::clicked, this, [this] { check(); });
}

QString UpdateCheckButton::upToDateText()
{
    return QStringLiteral("You are on the latest version (v") + kVersion + QLatin1Char(')');
}

QString UpdateCheckButton::failedText()
{
    return QStringLiteral("Could not check for updates.");
}

// Runs one check at a time: the button is disabled and relabelled before the wait, then restored
// before the result is shown, so it can be used again while the update dialog is still open.
QCoro::Task<> UpdateCheckButton::check()
{
    // A disabled button sends no clicks, but check can also be called directly; this keeps such a
    // call from starting a second request.
    if (!isEnabled()) {
        co_return;
    }
    QPointer<UpdateCheckButton> self(this);
    setLabel(QStringLiteral("Checking…"));
    setEnabled(false);
    const UpdateCheckResult result = co_await _container.read(updateCheckerProvider.ref()).check();
    // The button may have been destroyed during the request, for instance with the settings page,
    // so no member may be touched before this test.
    if (!self) {
        co_return;
    }
    setLabel(QStringLiteral("Check now"));
    setEnabled(true);
    switch (result.status) {
    case UpdateCheckStatus::available:
        // An available update without an offer shows nothing. The offer belongs to the local
        // result, which stays alive in the coroutine for as long as the dialog is awaited; after
        // that wait the button is not used again, so it may be gone by then.
        if (result.offer) {
            co_await showUpdateDialog(this, *result.offer, _container);
        }
        break;
    case UpdateCheckStatus::upToDate: showToast(this, upToDateText()); break;
    case UpdateCheckStatus::failed: showToast(this, failedText()); break;
    }
}

} // namespace ostrim
