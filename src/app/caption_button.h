#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QString>

#include "core/theme/halvo_colors.h"

class QEnterEvent;
class QTimer;

namespace ostrim::detail {

class Hover;

// Minimise, maximise or restore, close: 46 × 36 with a 16 px glyph, the label as a
// tooltip after the pointer rests 600 ms.
class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    using ColorSlot = QColor HalvoColors::*;
    CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                  QWidget* parent = nullptr);

    QString icon() const { return _icon; }
    QString label() const { return _label; }
    void setIcon(const QString& icon, const QString& label);
    bool hovered() const;
    QSize sizeHint() const override { return QSize(46, 36); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString _icon;
    QString _label;
    ColorSlot _hoverBackground;
    ColorSlot _hoverIcon;
    Hover* _hover;
    QTimer* _tooltip;
};

} // namespace ostrim::detail
