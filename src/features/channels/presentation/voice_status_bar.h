#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "core/state/container.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class Tween;
class TwoLines;
class SpeakingDot;

// An icon button of the voice bar: its glyph takes the active colour while active.
class VoiceIconBtn : public Pressable {
    Q_OBJECT
public:
    VoiceIconBtn(const QString& glyph, const QString& tooltip, bool active, ColorSlot activeColor,
                 QWidget* parent = nullptr);
    void set(const QString& glyph, const QString& tooltip, bool active);
    QString glyph() const { return _glyph; }
    bool isActive() const { return _active; }
    QColor shownColor() const;
    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    bool _active;
    ColorSlot _activeColor;
};

// While the client is in a voice channel: whether the user speaks, the channel's name,
// and mute, deafen and disconnect. It takes no space otherwise.
class VoiceStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit VoiceStatusBar(state::Container& container, QWidget* parent = nullptr);

    bool isSpeaking() const { return _speaking; }
    QString statusText() const;
    QString channelName() const;
    VoiceIconBtn* muteButton() const { return _mute; }
    VoiceIconBtn* deafenButton() const { return _deafen; }
    VoiceIconBtn* disconnectButton() const { return _disconnect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    bool _speaking = false;
    SpeakingDot* _dot;
    TwoLines* _texts;
    VoiceIconBtn* _mute;
    VoiceIconBtn* _deafen;
    VoiceIconBtn* _disconnect;
    state::Watch _sessionWatch;
    state::Watch _levelWatch;
};

} // namespace ostrim::detail
