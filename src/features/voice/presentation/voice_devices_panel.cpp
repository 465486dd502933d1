/*
 * Lets the user choose a microphone and speaker, test the microphone and switch the audio
 * processing, in a panel and a group that one dialog stacks. The panel loads the device list
 * asynchronously and then rebuilds its content as a loading note, an error note or the full rows.
 * Loads and microphone tests each carry a running number, and a result whose number is no longer
 * the latest is dropped. A running test feeds its level into the meter through refreshTest(),
 * which also sets the row's texts and button. Choices go to the voice session, which is told
 * separately from the test stream.
 */
#include "features/voice/presentation/voice_devices_panel.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "core/logging/log_categories.h"
#include "core/router/dialog_host.h"
#include "shared/widgets/settings_views.h"
#include "features/voice/voice_session_notifier.h"
#include "features/voice/voice_settings.h"
#include "shared/utils/failure_text.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/rounded_box.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/tween.h"

namespace ostrim {

namespace {

const QString kDefault = QStringLiteral("default");

const state::StateProvider<bool>& holderOf(AudioProcessing which)
{
    switch (which) {
    case AudioProcessing::noiseSuppression: return noiseSuppressionEnabledProvider;
    case AudioProcessing::echoCancellation: return echoCancellationEnabledProvider;
    // Leaves the switch for the return below it, so the function returns a provider on every path.
    case AudioProcessing::autoGain: break;
    }
    return autoGainControlEnabledProvider;
}

// A box of the kind the panel shows its notes in.
detail::RoundedBox* noteBox() { return new detail::RoundedBox(&HalvoColors::surface, &HalvoColors::border, 8); }

const QString& keyOf(AudioProcessing which)
{
    switch (which) {
    case AudioProcessing::noiseSuppression: return voicekeys::noiseSuppression;
    case AudioProcessing::echoCancellation: return voicekeys::echoCancellation;
    case AudioProcessing::autoGain: break;
    }
    return voicekeys::autoGainControl;
}

QWidget* withBottomGap(QWidget* box, int gap)
{
    // The box is reparented to the holder by the layout, so deleting the holder deletes the box
    // too.
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, gap);
    l->addWidget(box);
    return holder;
}

} // namespace

// The order matters: the provider gets the new value first, then it is saved under its key, and
// the session is told last, when a read of the provider already gives the new setting.
void applyAudioProcessing(state::Container& container, AudioProcessing which, bool value)
{
    container.read(holderOf(which).ref()).set(value);
    saveAudioSetting(container, keyOf(which), value);
    container.read(voiceSessionProvider.ref()).reapplyAudioProcessing();
}

// ---- MicLevelMeter ----

MicLevelMeter::MicLevelMeter(double level, QWidget* parent)
    : QWidget(parent), _level(level), _lit(new detail::Tween(this, litSegments(level)))
{
    detail::repaintOnThemeChange(this);
    // The same height that paintEvent() draws its segments with; change both together.
    setFixedHeight(10);
}

// Turns a raw level into the share of the bar to light. Anything up to 0.001 counts as silence,
// and above that the bar starts at 0.3, so quiet speech is already visible. A level of 0.1 gives
// 0.3 * 0.7 + 0.3 = 0.51, and from about a third upwards the bar is full.
double MicLevelMeter::displayValue(double level)
{
    // Written as a negated comparison so that a NaN level also ends up as 0 instead of reaching
    // the arithmetic.
    if (!(level > 0.001)) {
        return 0.0;
    }
    return std::clamp(std::min(3 * level, 1.0) * 0.7 + 0.3, 0.0, 1.0);
}

int MicLevelMeter::litSegments(double level) { return int(std::lround(displayValue(level) * kSegments)); }

// Segments count from 0: 0 to 17 are good, 18 to 25 loud, and 26 onwards clipping.
MicLevelMeter::Zone MicLevelMeter::zoneOf(int segment)
{
    if (segment < 18) {
        return Zone::good;
    }
    return segment < 25.5 ? Zone::loud : Zone::clipping;
}

void MicLevelMeter::setLevel(double level)
{
    // Keeps the exact level while the tween moves towards whole segments, so two levels that round
    // to the same count share one target.
    _level = level;
    _lit->animateTo(litSegments(level));
}

void MicLevelMeter::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clip rounds the bar's outer corners; the segments themselves are drawn with a radius of
    // only 1.
    p.setClipPath(detail::roundedPath(QRectF(0, 0, width(), 10), 4));
    p.setPen(Qt::NoPen);
    const qreal share = width() / qreal(kSegments);
    const qreal lit = _lit->value();
    for (int i = 0; i < kSegments; ++i) {
        const Zone zone = zoneOf(i);
        const QColor on = zone == Zone::good ? c.statusOnline : zone == Zone::loud ? c.warning : c.danger;
        // The edge of the lit part eases from one segment to the next.
        const qreal t = std::clamp(lit - i, 0.0, 1.0);
        // With lit at 5.4, segments 0 to 4 are fully coloured, segment 5 is blended 40% and the
        // rest keep the background colour.
        p.setBrush(detail::mix(c.background, on, t));
        // One pixel less than the segment's share leaves the gap between neighbours.
        p.drawRoundedRect(QRectF(i * share, 0, share - 1, 10), 1, 1);
    }
}

// ---- VoiceDevicesPanel ----

VoiceDevicesPanel::VoiceDevicesPanel(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    _selectedInput = container.read(selectedInputDeviceProvider.ref()).value();
    _selectedOutput = container.read(selectedOutputDeviceProvider.ref()).value();
    // The layout has to be in place before rebuild(), which adds its content through layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
    _loadDevices();
    // A microphone or speaker plugged in or out while this is open shows at once.
    container.read(mediaDevicesProvider.ref()).value()->onDevicesChanged(this, [this] { _loadDevices(); });
}

// Gives the microphone back without going through _stopMicTest(), which would also refresh widgets
// that are about to be destroyed.
VoiceDevicesPanel::~VoiceDevicesPanel() { _releaseMic(); }

// Devices without a label are named by kind and place in their list, counted from 1 by the
// callers: the second unnamed input becomes "Microphone 2".
QString VoiceDevicesPanel::deviceLabel(const MediaDevice& device, int position)
{
    if (!device.label.isEmpty()) {
        return device.label;
    }
    const bool input = device.kind == QLatin1String("audioinput");
    return (input ? QStringLiteral("Microphone ") : QStringLiteral("Speaker ")) + QString::number(position);
}

// Asks for access, lists the devices and rebuilds the panel if there is something new to show. The
// panel may be closed, or another load may start, during either wait, so after each one the
// coroutine checks that it still matters before it touches a member.
QCoro::Task<> VoiceDevicesPanel::_loadDevices()
{
    QPointer<VoiceDevicesPanel> self(this);
    // Each load takes the next number. If load 2 starts while load 1 is waiting, load 1 finds
    // _loads at 2 and ends without changing anything, so an older list cannot replace a newer one.
    const quint64 mine = ++_loads;
    const auto current = [self, mine] { return self && self->_loads == mine; };
    // The local shared pointer keeps the device service alive across the waits, even if the panel
    // is gone by then.
    const std::shared_ptr<MediaDevices> media = _container.read(mediaDevicesProvider.ref()).value();
    std::exception_ptr failure;
    QList<MediaDevice> devices;
    try {
        co_await media->requestAccess();
        if (!current()) {
            co_return;
        }
        devices = co_await media->enumerateDevices();
    } catch (...) {
        // Only stored here, so that a failure passes the same check as a result: one from an
        // outdated load is dropped and shows no error.
        failure = std::current_exception();
    }
    if (!current()) {
        co_return;
    }
    // Has to be read before _loading is cleared, since it records whether the device lists were on
    // screen when this load finished.
    const bool wasShown = !_loading && !_error;
    _loading = false;
    if (failure) {
        const QString text = failureText(failure);
        const QString lower = text.toLower();
        // The cause is recognised by words in the lowercased text, so "NotAllowedError" matches
        // "notallowed". The flag also picks the icon in rebuild().
        _permissionBlocked = lower.contains(QLatin1String("denied")) || lower.contains(QLatin1String("permission")) ||
                             lower.contains(QLatin1String("notallowed"));
        _error = _permissionBlocked
                     ? QStringLiteral("Microphone access is blocked. Allow it in your system privacy settings, then retry.")
                     : QStringLiteral("Could not list audio devices: ") + text;
        rebuild();
        co_return;
    }
    QList<MediaDevice> inputs;
    QList<MediaDevice> outputs;
    for (const MediaDevice& d : devices) {
        if (d.kind == QLatin1String("audioinput")) {
            inputs.append(d);
        } else if (d.kind == QLatin1String("audiooutput")) {
            outputs.append(d);
        }
    }
    // The same devices again (the platform tells of more than comings and goings): the
    // lists stay as they are, an open one too.
    if (wasShown && inputs == _inputs && outputs == _outputs) {
        co_return;
    }
    _inputs = inputs;
    _outputs = outputs;
    // What is shown as chosen while nothing is stored; the session keeps the default.
    if (!_inputs.isEmpty() && !_selectedInput) {
        // The first entry is the fallback, and the loop then prefers the first one with an id of
        // its own. Ids "default" and "a1" give "a1"; "default" alone stays "default".
        _selectedInput = _inputs.first().deviceId;
        for (const MediaDevice& d : _inputs) {
            if (d.deviceId != kDefault && !d.deviceId.isEmpty()) {
                _selectedInput = d.deviceId;
                break;
            }
        }
    }
    // Speakers simply take the first entry, even if it is the default one.
    if (!_outputs.isEmpty() && !_selectedOutput) {
        _selectedOutput = _outputs.first().deviceId;
    }
    rebuild();
}

// Returns to the loading state and shows it before the new load starts, so the error note is
// already gone while the devices are being looked up.
void VoiceDevicesPanel::retry()
{
    _error.reset();
    _loading = true;
    _permissionBlocked = false;
    rebuild();
    _loadDevices();
}

void VoiceDevicesPanel::_onInputChanged(const QString& deviceId)
{
    // An entry without an id names no device to switch to, so the current choice stands.
    if (deviceId.isEmpty()) {
        return;
    }
    // Must be set before the restart below, because _startMicTest() takes the device from this
    // field.
    _selectedInput = deviceId;
    if (_microphoneSelect) {
        _microphoneSelect->setValue(deviceId);
    }
    _container.read(voiceSessionProvider.ref()).switchAudioInput(deviceId);
    // An open stream stays on the device it was opened with, so a running test is stopped and
    // started again to follow the choice.
    if (_testing) {
        _stopMicTest();
        _startMicTest();
    }
}

void VoiceDevicesPanel::_onOutputChanged(const QString& deviceId)
{
    if (deviceId.isEmpty()) {
        return;
    }
    _selectedOutput = deviceId;
    if (_speakerSelect) {
        _speakerSelect->setValue(deviceId);
    }
    _container.read(voiceSessionProvider.ref()).switchAudioOutput(deviceId);
}

// Opens the chosen microphone with the processing settings as they are now and connects its level
// to the meter. The panel counts as testing only once the stream is open; until then the button
// still reads "Test".
QCoro::Task<> VoiceDevicesPanel::_startMicTest()
{
    AudioConstraints constraints;
    constraints.echoCancellation = _container.read(echoCancellationEnabledProvider.ref()).value();
    constraints.noiseSuppression = _container.read(noiseSuppressionEnabledProvider.ref()).value();
    constraints.autoGainControl = _container.read(autoGainControlEnabledProvider.ref()).value();
    // For the default or an empty id no device is named, which leaves the choice to whoever opens
    // the stream.
    if (_selectedInput && *_selectedInput != kDefault && !_selectedInput->isEmpty()) {
        constraints.deviceId = _selectedInput;
    }
    QPointer<VoiceDevicesPanel> self(this);
    // Taken before the wait and compared after it. If the button is pressed twice before the first
    // stream opens, start 1 comes back to find _starts at 2 and returns its microphone, while
    // start 2 goes on.
    const quint64 mine = ++_starts;
    const std::shared_ptr<MediaDevices> media = _container.read(mediaDevicesProvider.ref()).value();
    std::shared_ptr<CaptureStream> stream;
    std::exception_ptr failure;
    try {
        stream = co_await media->getUserMedia(constraints);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = failureText(failure);
        qCDebug(lcVoice).noquote() << "[MicTest] FAILED: " + text;
        // The failure is logged in any case, but the toast appears only if the panel still exists
        // and this is the latest start.
        if (self && self->_starts == mine) {
            showToast(self, QStringLiteral("Could not open the microphone: ") + text, {std::chrono::seconds(4), ToastKind::error});
        }
        co_return;
    }
    // Closed, stopped or started again meanwhile: this microphone goes straight back.
    if (!self || self->_starts != mine || self->_testStream) {
        stream->stop();
        co_return;
    }
    _testStream = stream;
    // The connection is kept so that _releaseMic() can cut it before it stops the stream.
    _testSubscription = connect(stream.get(), &CaptureStream::levelChanged, this, [this](double level) {
        _testLevel = std::clamp(level, 0.0, 1.0);
        refreshTest();
    });
    _testing = true;
    refreshTest();
}

// Raising the number also cancels a start that is still waiting for its stream: when that stream
// arrives it no longer matches and is stopped at once.
void VoiceDevicesPanel::_stopMicTest()
{
    ++_starts;
    _releaseMic();
    _testing = false;
    _testLevel = 0.0;
    refreshTest();
}

// Disconnects first and stops second, so a level sent during the stop cannot reach the panel,
// which may be in its destructor. With nothing open it does nothing, so it can be called
// repeatedly.
void VoiceDevicesPanel::_releaseMic()
{
    if (_testSubscription) {
        disconnect(_testSubscription);
        _testSubscription = {};
    }
    if (_testStream) {
        _testStream->stop();
        _testStream.reset();
    }
}

void VoiceDevicesPanel::refreshTest()
{
    // There is no test row while a loading or error note is shown. The meter and button are built
    // together with the row, so this one check covers them as well.
    if (!_testRow) {
        return;
    }
    // This threshold is higher than the meter's 0.001: at a level of 0.005 the meter already shows
    // about 31%, while the text still asks the user to speak.
    _testRow->setDescription(!_testing          ? QStringLiteral("Opens the device and shows what it is picking up")
                             : _testLevel > 0.01 ? QStringLiteral("Picking up audio")
                                                 : QStringLiteral("Speak into your microphone…"));
    _meter->setVisible(_testing);
    _meter->setLevel(_testing ? _testLevel : 0.0);
    _testButton->setLabel(_testing ? QStringLiteral("Stop") : QStringLiteral("Test"));
    _testButton->setEnabled(!_inputs.isEmpty());
}

// Builds the whole content afresh from the stored state. A microphone test is held in the panel's
// fields and not in the widgets, so it survives a rebuild.
void VoiceDevicesPanel::rebuild()
{
    delete _content;
    // Deleting the content deleted these widgets with it. The pointers are cleared at once because
    // both early returns below leave most of them unset, and other methods test them before use.
    _microphoneRow = _testRow = _speakerRow = nullptr;
    _microphoneSelect = _speakerSelect = nullptr;
    _testButton = _retryButton = nullptr;
    _meter = nullptr;
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    layout()->addWidget(_content);

    if (_loading) {
        auto* box = noteBox();
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(14, 12, 14, 12);
        l->addWidget(new detail::TextLabel(QStringLiteral("Looking for audio devices…"), TextStyle::bodySmall,
                                           &HalvoColors::textSecondary));
        column->addWidget(withBottomGap(box, 24));
        return;
    }
    if (_error) {
        auto* box = noteBox();
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(14, 10, 10, 10);
        l->setSpacing(10);
        l->addWidget(new detail::GlyphView(_permissionBlocked ? QStringLiteral("mic_off") : QStringLiteral("error_outline"),
                                           16, &HalvoColors::danger, QSize(18, 18)),
                     0, Qt::AlignTop);
        auto* text = new detail::TextLabel(*_error, TextStyle::bodySmall, &HalvoColors::danger);
        text->setWordWrap(true);
        l->addWidget(text, 1);
        _retryButton = new detail::KitButton(QStringLiteral("Retry"), detail::ButtonKind::text);
        connect(_retryButton, &QAbstractButton::clicked, this, [this] { retry(); });
        l->addWidget(_retryButton, 0, Qt::AlignVCenter);
        column->addWidget(withBottomGap(box, 24));
        return;
    }

    QList<SelectOption<QString>> inputs;
    for (int i = 0; i < _inputs.size(); ++i) {
        inputs.append({_inputs[i].deviceId, deviceLabel(_inputs[i], i + 1)});
    }
    _microphoneSelect = new DesktopSelect<QString>(inputs, _selectedInput,
                                                   [this](const QString& id) { _onInputChanged(id); }, 240,
                                                   QStringLiteral("No microphone"));
    _microphoneRow = new SettingRow(QStringLiteral("mic"), QStringLiteral("Microphone"), {.description = _inputs.isEmpty() ? QStringLiteral("No microphone found")
                                                                      : QStringLiteral("What the channel hears"),
                                     .trailing = _microphoneSelect});
    auto* testControl = new QWidget;
    auto* testLayout = new QHBoxLayout(testControl);
    testLayout->setContentsMargins(0, 0, 0, 0);
    testLayout->setSpacing(12);
    _meter = new MicLevelMeter(0.0, testControl);
    _meter->setFixedWidth(160);
    testLayout->addWidget(_meter, 0, Qt::AlignVCenter);
    _testButton = new detail::KitButton(QStringLiteral("Test"), detail::ButtonKind::text, testControl);
    connect(_testButton, &QAbstractButton::clicked, this, [this] {
        // Decided by _testing and not by the button's label, so the press acts on the actual state
        // of the test.
        if (_testing) {
            _stopMicTest();
        } else {
            _startMicTest();
        }
    });
    testLayout->addWidget(_testButton);
    _testRow = new SettingRow(QStringLiteral("graphic_eq"), QStringLiteral("Test your microphone"), {.trailing = testControl});
    column->addWidget(new SettingsGroup(QStringLiteral("Input"), {_microphoneRow, _testRow}));

    QList<SelectOption<QString>> outputs;
    for (int i = 0; i < _outputs.size(); ++i) {
        outputs.append({_outputs[i].deviceId, deviceLabel(_outputs[i], i + 1)});
    }
    std::optional<QString> shownOutput = _selectedOutput;
    // With no speakers listed, a single made-up entry is shown as chosen. Only the local copy
    // changes; _selectedOutput stays as it was, so a later load can still pick a real device.
    if (outputs.isEmpty()) {
        outputs.append({kDefault, QStringLiteral("Default speaker")});
        shownOutput = kDefault;
    }
    _speakerSelect = new DesktopSelect<QString>(outputs, shownOutput,
                                                [this](const QString& id) { _onOutputChanged(id); }, 240,
                                                QStringLiteral("Select…"));
    _speakerRow = new SettingRow(QStringLiteral("headphones"), QStringLiteral("Speaker"), {.description = QStringLiteral("Where everyone else comes out"),
                                  .trailing = _speakerSelect});
    column->addWidget(new SettingsGroup(QStringLiteral("Output"), {_speakerRow}));
    // Comes last because it needs the new row, meter and button; it hides the meter or puts a
    // running test back on show.
    refreshTest();
}

// ---- VoiceProcessingGroup ----

VoiceProcessingGroup::VoiceProcessingGroup(state::Container& container, QWidget* parent) : QWidget(parent)
{
    struct Entry {
        const char* icon;
        const char* label;
        const char* description;
        AudioProcessing which;
    };
    const Entry entries[] = {
        {"noise_aware", "Noise suppression", "Cuts background noise from your microphone", AudioProcessing::noiseSuppression},
        {"surround_sound", "Echo cancellation", "Stops your speakers feeding back into the channel",
         AudioProcessing::echoCancellation},
        {"auto_fix_high", "Automatic gain", "Evens out your microphone level", AudioProcessing::autoGain},
    };
    QList<QWidget*> rows;
    // The callbacks below keep this pointer after the constructor returns, so the container has to
    // outlive the group.
    state::Container* c = &container;
    for (const Entry& e : entries) {
        // Copied out for the callbacks, since the entries array is gone once the constructor ends.
        const AudioProcessing which = e.which;
        auto* toggle = new DesktopToggle(container.read(holderOf(which).ref()).value(),
                                         [c, which](bool value) { applyAudioProcessing(*c, which, value); });
        // Keeps the toggle in step when the setting changes somewhere else, by reading the
        // provider again instead of remembering a value.
        _watches.push_back(container.watch(holderOf(which).ref(), [c, toggle, which] {
            toggle->setValue(c->read(holderOf(which).ref()).value());
        }));
        _toggles.append(toggle);
        rows.append(new SettingRow(QLatin1String(e.icon), QLatin1String(e.label), {.description = QLatin1String(e.description),
                                    .trailing = toggle}));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsGroup(QStringLiteral("Processing"), rows));
}

// ---- AudioSettingsDialog ----

AppDialog* makeAudioSettingsDialog(state::Container& container)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VoiceDevicesPanel(container));
    column->addWidget(new VoiceProcessingGroup(container));
    AppDialogOptions options;
    options.icon = QStringLiteral("settings_voice");
    options.width = 560;
    options.scrollable = true;
    auto* done = new AppDialogAction(QStringLiteral("Done"), {}, DialogActionOptions{true, false, false});
    options.actions = {done};
    auto* dialog = new AppDialog(QStringLiteral("Voice & audio"), body, options);
    QPointer<AppDialog> frame(dialog);
    // Set only now because the dialog takes its actions when it is constructed, so the button
    // exists before the frame it has to close. The route is looked up at the press; if the dialog
    // or its route is gone, nothing happens.
    done->setOnPressed([frame] {
        if (DialogRoute* route = frame ? dialogRouteOf(frame) : nullptr) {
            route->close();
        }
    });
    return dialog;
}

QCoro::Task<> showAudioSettingsDialog(QWidget* context, state::Container& container)
{
    // The container is handed on by reference to the dialog's content, so it must stay alive for
    // as long as the dialog is open.
    co_await showDialog(context, makeAudioSettingsDialog(container));
}

} // namespace ostrim
