#pragma once

#include <QSize>
#include <QString>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/pressable.h"

class QEnterEvent;
class QTimer;

namespace ostrim::detail {

// Minimise, maximise or restore, close: 46 × 36 with a 16 px glyph, the label as a
// tooltip after the pointer rests 600 ms. A kit button kept out of the Tab chain.
class CaptionButton : public Pressable {
    Q_OBJECT
public:
    using ColorSlot = QColor HalvoColors::*;
    CaptionButton(const QString& icon, const QString& label, ColorSlot hoverBackground, ColorSlot hoverIcon,
                  QWidget* parent = nullptr);

    QString icon() const { return _icon; }
    QString label() const { return _label; }
    void setIcon(const QString& icon, const QString& label);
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
    QTimer* _tooltip;
};

} // namespace ostrim::detail
