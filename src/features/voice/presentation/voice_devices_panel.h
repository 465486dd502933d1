#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/voice/media_devices.h"

namespace ostrim {

namespace detail {
class KitButton;
class Tween;
} // namespace detail
class SettingRow;
template <class T>
class DesktopSelect;

// The three audio processing switches, in their order.
enum class AudioProcessing { noiseSuppression, echoCancellation, autoGain };

// Sets the switch's holder, stores it, and restarts a live, unmuted microphone with it.
void applyAudioProcessing(state::Container& container, AudioProcessing which, bool value);

// A 30-segment level meter: green, then amber from the 19th segment, red from the 27th.
class MicLevelMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSegments = 30;

    explicit MicLevelMeter(double level = 0, QWidget* parent = nullptr);
    void setLevel(double level);
    double level() const { return _level; }

    // Any level above 0.001 lights at least 30 % of the meter; a third or more lights all.
    static double displayValue(double level);
    static int litSegments(double level);
    enum class Zone { good, loud, clipping };
    static Zone zoneOf(int segment);

    QSize sizeHint() const override { return QSize(160, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _level;
    detail::Tween* _lit;
};

// Which microphone and speaker the call uses, with a microphone test. Reads the devices
// when made and on "Retry".
class VoiceDevicesPanel : public QWidget {
    Q_OBJECT
public:
    explicit VoiceDevicesPanel(state::Container& container, QWidget* parent = nullptr);
    ~VoiceDevicesPanel() override;

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    bool permissionBlocked() const { return _permissionBlocked; }
    bool isTesting() const { return _testing; }
    double testLevel() const { return _testLevel; }
    std::optional<QString> selectedInput() const { return _selectedInput; }
    std::optional<QString> selectedOutput() const { return _selectedOutput; }
    // The parts shown now (nullptr when not shown).
    SettingRow* microphoneRow() const { return _microphoneRow; }
    SettingRow* testRow() const { return _testRow; }
    SettingRow* speakerRow() const { return _speakerRow; }
    DesktopSelect<QString>* microphoneSelect() const { return _microphoneSelect; }
    DesktopSelect<QString>* speakerSelect() const { return _speakerSelect; }
    detail::KitButton* testButton() const { return _testButton; }
    detail::KitButton* retryButton() const { return _retryButton; }
    MicLevelMeter* meter() const { return _meter; }

    void _onInputChanged(const QString& deviceId);
    void _onOutputChanged(const QString& deviceId);
    QCoro::Task<> _startMicTest();
    void _stopMicTest();
    QCoro::Task<> _loadDevices();
    void retry();

    // "Microphone 2" for an unnamed second input.
    static QString deviceLabel(const MediaDevice& device, int position);

private:
    void _releaseMic();
    void rebuild();
    void refreshTest();

    state::Container& _container;
    QList<MediaDevice> _inputs;
    QList<MediaDevice> _outputs;
    std::optional<QString> _selectedInput;
    std::optional<QString> _selectedOutput;
    std::shared_ptr<CaptureStream> _testStream;
    QMetaObject::Connection _testSubscription;
    bool _testing = false;
    double _testLevel = 0.0;
    bool _loading = true;
    std::optional<QString> _error;
    bool _permissionBlocked = false;
    // Advance with every load and every test start or stop: a late answer of an older one
    // is dropped (a late stream is closed at once).
    quint64 _loads = 0;
    quint64 _starts = 0;

    QWidget* _content = nullptr;
    SettingRow* _microphoneRow = nullptr;
    SettingRow* _testRow = nullptr;
    SettingRow* _speakerRow = nullptr;
    DesktopSelect<QString>* _microphoneSelect = nullptr;
    DesktopSelect<QString>* _speakerSelect = nullptr;
    detail::KitButton* _testButton = nullptr;
    detail::KitButton* _retryButton = nullptr;
    MicLevelMeter* _meter = nullptr;
};

// "Processing": the three switches, each bound to its holder.
class VoiceProcessingGroup : public QWidget {
    Q_OBJECT
public:
    explicit VoiceProcessingGroup(state::Container& container, QWidget* parent = nullptr);
    QList<QWidget*> toggles() const { return _toggles; }

private:
    QList<QWidget*> _toggles;
    std::vector<state::Watch> _watches;
};

class AppDialog;
// "Voice & audio": the devices panel over the processing switches, and "Done".
AppDialog* makeAudioSettingsDialog(state::Container& container);
QCoro::Task<> showAudioSettingsDialog(QWidget* context, state::Container& container);

} // namespace ostrim
