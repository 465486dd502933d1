#pragma once

#include <functional>

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

namespace ostrim::detail {

class TextLabel;
class ThinSlider;

// The volume line and slider of a person's menu.
class VolumeSliderItem : public QWidget {
    Q_OBJECT
public:
    VolumeSliderItem(double volume, std::function<void(double)> onChanged, QWidget* parent = nullptr);
    QString text() const;
    ThinSlider* slider() const { return _slider; }

private:
    double _value;
    std::function<void(double)> _onChanged;
    TextLabel* _text;
    ThinSlider* _slider;
};

// A person's menu: the name, the volume and "Mute User" / "Unmute User".
class VoiceUserMenu : public QMenu {
    Q_OBJECT
public:
    VoiceUserMenu(const QString& name, double volume, bool locallyMuted, std::function<void(double)> onVolume,
                  std::function<void()> onToggleMute, QWidget* parent = nullptr);
    VolumeSliderItem* volumeItem() const { return _volume; }
    QAction* muteAction() const { return _mute; }
    QString muteLabel() const { return _muteLabel; }
    // Takes the mute line as a click would.
    void chooseMute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VolumeSliderItem* _volume;
    QAction* _mute;
    QString _muteLabel;
    std::function<void()> _onToggleMute;
};

} // namespace ostrim::detail
