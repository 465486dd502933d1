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

    // The look of a shortcut's keys wherever a shortcut is named (the title bar's search box,
    // the Keybinds settings): the secondary text on the page's background.
    static Look shortcutLook(int pixelSize = 10);
    // Each key of `keys` (keys written with blanks between them, "Ctrl ⇧ M") as a cap of its
    // own, side by side.
    static QWidget* row(const QString& keys, const Look& look, QWidget* parent = nullptr);

    // The gap between the caps of one shortcut.
    static constexpr int kRowGap = 2;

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
