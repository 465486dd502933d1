#pragma once

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

class QVariantAnimation;

namespace ostrim::detail {

enum class ButtonKind {
    filled,   // accent fill, onAccent text
    danger,   // danger fill, onDanger text
    outlined, // border outline, textPrimary text
    text,     // no fill, accent text
};

// The kit's push button in the theme's button styles, 28 high. While busy a small
// spinner stands in for the label and presses do nothing. (Not a QPushButton: the stock
// push button's style sheet would paint under it.)
class KitButton : public Pressable {
    Q_OBJECT
public:
    KitButton(const QString& label, ButtonKind kind, QWidget* parent = nullptr);

    QString label() const { return _label; }
    void setLabel(const QString& label);
    ButtonKind kind() const { return _kind; }
    void setKind(ButtonKind kind);
    bool isBusy() const { return _busy; }
    void setBusy(bool busy);
    // A glyph drawn before the label in the label's colour; none when empty.
    void setGlyph(const QString& glyph);
    QString glyph() const { return _glyph; }
    // Whether a press would do anything (enabled, not busy).
    bool isActive() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void refreshEnabled();
    bool _pressable = true;

private:
    void paintSpinner(QPainter& p, const QColor& color);

    QString _label;
    QString _glyph;
    ButtonKind _kind;
    bool _busy = false;
    QVariantAnimation* _spin;
};

// A glyph on a small square button (close buttons); its tooltip is shown as plain text.
class IconButton : public Pressable {
    Q_OBJECT
public:
    IconButton(const QString& glyph, int iconSize, ColorSlot color, QSize box, const QString& toolTip,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    int _iconSize;
    ColorSlot _color;
};

} // namespace ostrim::detail
