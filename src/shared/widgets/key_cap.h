#pragma once

#include <QString>
#include <QWidget>

class QPainter;

#include "shared/widgets/kit_parts.h"

namespace ostrim {

// A key or key combination drawn as a small bordered cap ("Ctrl", "esc", "Ctrl ⇧ M"): the
// title bar's search box, the command palette and the shortcut sheet all show them.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int pixelSize = 10;
        int weight = 600;
        int horizontalInset = 6;
        int verticalInset = 1;
        detail::ColorSlot text = &HalvoColors::textMuted;
        // None: no fill.
        detail::ColorSlot fill = nullptr;
    };

    explicit KeyCap(const QString& label, Look look, QWidget* parent = nullptr);
    explicit KeyCap(const QString& label, QWidget* parent = nullptr) : KeyCap(label, Look{}, parent) {}

    QString label() const { return _label; }
    QSize sizeHint() const override;

    // The same cap for views that paint their rows themselves.
    static QSize sizeFor(const QString& label, const Look& look);
    static void paint(QPainter& painter, const QRect& rect, const QString& label, const Look& look,
                      const HalvoColors& colors);
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont(const Look& look);

    QString _label;
    Look _look;
};

} // namespace ostrim
