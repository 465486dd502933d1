#pragma once

#include <QString>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

namespace ostrim::detail {

class Tween;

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

} // namespace ostrim::detail
