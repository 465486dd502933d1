#pragma once

#include <functional>

#include <QAbstractButton>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class Tween;
class Hover;
class KeyboardFocus;
class ThinSlider;

// A round call control: a white glyph on the active colour while active, else on the raised
// surface; lighter while hovered. The label is its tooltip.
class VoiceControlButton : public Pressable {
    Q_OBJECT
public:
    VoiceControlButton(const QString& glyph, const QString& label, bool active, ColorSlot activeColor = nullptr,
                       QWidget* parent = nullptr);
    void set(const QString& glyph, const QString& label, bool active);
    QString glyph() const { return _glyph; }
    QString label() const { return _label; }
    bool isActive() const { return _active; }
    QColor fill() const;
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _label;
    bool _active;
    ColorSlot _activeColor;
    Tween* _activeTween;
};

// A glyph in a fixed colour, optionally on a dark translucent box (controls over a video).
class OverlayGlyphButton : public Pressable {
    Q_OBJECT
public:
    OverlayGlyphButton(const QString& glyph, int glyphSize, QColor color, bool boxed, const QString& tip,
                QWidget* parent = nullptr);
    void setGlyph(const QString& glyph, const QString& tip);
    QString glyph() const { return _glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    int _size;
    QColor _color;
    bool _boxed;
};

// The own level: a thin bar that shows any audible level as at least a fifth, orange once loud.
class MiniLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit MiniLevelBar(QWidget* parent = nullptr);
    void setLevel(double level);
    static double barValue(double level);
    QColor fillColor() const;
    QSize sizeHint() const override { return QSize(120, 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value = 0;
};

// A small glyph and text in one colour ("Muted", "Sharing").
class StatusChip : public QWidget {
    Q_OBJECT
public:
    StatusChip(const QString& glyph, const QString& label, QColor color, QWidget* parent = nullptr);
    QString label() const { return _label; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    QString _label;
    QColor _color;
};

// A key cap and what the key does.
class VoiceKeyHint : public QWidget {
    Q_OBJECT
public:
    VoiceKeyHint(const QString& keys, const QString& action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _keys;
    QString _action;
};

struct VoiceUserInfo {
    QString userId;
    QString name;
    bool muted = false;
    bool deafened = false;
    bool streaming = false;
    bool speaking = false;
    bool locallyMuted = false;
    bool own = false;
    bool operator==(const VoiceUserInfo&) const = default;
};

// One person in the channel: a ringed initial (green and glowing while speaking), the name and
// the chips that apply. A secondary click or a long press asks for the person's menu.
class VoiceUserTile : public QWidget {
    Q_OBJECT
public:
    explicit VoiceUserTile(const VoiceUserInfo& info, int longPressMs = 500, QWidget* parent = nullptr);
    void setInfo(const VoiceUserInfo& info);
    const VoiceUserInfo& info() const { return _info; }
    // The letters in the circle, as the rest of the client gives them.
    QString shownInitials() const;
    QStringList chipLabels() const;
    QSize sizeHint() const override { return QSize(240, 48); }

Q_SIGNALS:
    void menuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuildChips();

    VoiceUserInfo _info;
    QWidget* _chips;
    ElidedLabel* _name;
    QTimer _longPress;
};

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
