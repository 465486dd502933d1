#pragma once

#include <QLabel>

class QFileDialog;
class QLineEdit;

#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"

namespace ostrim::detail {

using ColorSlot = QColor HalvoColors::*;

// A plain-text label in one text style of the type scale and one palette slot (the
// style's own colour by default). Its font and colour are set on the label itself, so a
// style sheet higher up cannot override them, and follow the palette when the theme
// attached above it changes.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(TextStyle style, ColorSlot color = nullptr, QWidget* parent = nullptr);
    TextLabel(const QString& text, TextStyle style, ColorSlot color = nullptr, QWidget* parent = nullptr);

    void setColorSlot(ColorSlot color);
    void setWeight(int weight);
    // A size other than the style's (0: the style's), and a monospace face for codes.
    void setPixelSize(int pixels);
    void setMonospace(bool monospace);
    QColor shownColor() const { return _applied; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyStyle();

    TextStyle _style;
    ColorSlot _color;
    int _weight = -1;
    int _pixelSize = 0;
    bool _monospace = false;
    QColor _applied;
    bool _applying = false;
};

// A label in the body face at a pixel size of its own (the small print of a dialog).
TextLabel* sizedLabel(const QString& text, int pixels, ColorSlot color, int weight = 400);

// Answers a tooltip event for a text drawn cut short: the whole text while it is cut, no
// tooltip while it shows whole. True when `event` was a tooltip event (then handled).
bool answerElidedToolTip(QWidget* widget, QEvent* event, const QString& text, bool elided);

// Readies one of Qt's own file dialogs before it opens: in the user's Pictures folder, else
// their home (not the folder the client was started from), and large enough for its file
// list to show every column whole.
void prepareFileDialog(QFileDialog* dialog);

// Keeps the icons a line field shows beside its text (its actions) on the field's middle
// line. Qt sets them at the top of the text's box, which the padding of the kit's fields
// makes lower than the middle.
void centreSideIcons(QLineEdit* field);

// One line of plain text, cut with an ellipsis when it does not fit (titles, names); the
// whole text shows as its tooltip while it is cut.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, TextStyle style, ColorSlot color = nullptr, QWidget* parent = nullptr);
    QString text() const { return _text; }
    void setText(const QString& text);
    void setColorSlot(ColorSlot color);
    // The style's font at another size or weight (a value of 0 keeps the style's).
    void setFontAdjustment(int pixelSize, int weight);
    QFont shownFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    TextStyle _style;
    ColorSlot _color;
    int _pixelSize = 0;
    int _weight = 0;
};

// A Material glyph centred in a fixed box.
class GlyphView : public QWidget {
    Q_OBJECT
public:
    GlyphView(const QString& glyph, int pixelSize, ColorSlot color, QSize box, QWidget* parent = nullptr);
    QString glyph() const { return _glyph; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _glyph;
    int _pixelSize;
    ColorSlot _slot;
    QColor _fixed;
};

// A 1 px line in the border colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ostrim::detail
