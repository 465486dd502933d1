#pragma once

#include <functional>

#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QWidget>

#include "core/theme/app_typography.h"
#include "shared/widgets/box_layouts.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/line_text.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/rounded_box.h"

class QPainter;
class QPlainTextEdit;
class QVariantAnimation;

namespace ostrim {

using ColorSlot = detail::ColorSlot;

// The monospace face of paths, branches, logs and patches.
QFont monoFont(int pixelSize, int weight = QFont::Normal);

// Plain text that wraps, in a given face and a palette slot that follows the theme.
class CardParagraph : public QLabel {
    Q_OBJECT
public:
    CardParagraph(const QString& text, const QFont& font, ColorSlot color, QWidget* parent = nullptr);
    QColor shownColor() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyColor();
    QFont _font;
    ColorSlot _color;
    QColor _applied;
    bool _applying = false;
};

// Bold accent text that runs an action when clicked, or on Space or Return while it has the
// focus (card links); announced as a link by its text.
class LinkText : public detail::Pressable {
    Q_OBJECT
public:
    LinkText(const QString& text, std::function<void()> onTap, ColorSlot color = &HalvoColors::accent,
             QWidget* parent = nullptr);
    QString text() const { return _text; }
    // Without an action the link cannot be tapped: it shows no hand and takes no focus.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(_onTap); }
    QColor shownColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QFont _font;
    ColorSlot _color;
    std::function<void()> _onTap;
};

// Scrolls its content sideways only, and is exactly as high as the content plus the
// scroll bar when the content is wider than the room.
class SidewaysScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit SidewaysScroller(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

// A multi-line field that grows with its text from `minLines` to `maxLines` lines high and
// scrolls beyond.
void fitLines(QPlainTextEdit* field, int minLines, int maxLines);

// Scrolls its content up and down once it is taller than `maxHeight`; until then it is
// exactly as high as the content.
class CappedScroller : public QScrollArea {
    Q_OBJECT
public:
    CappedScroller(QWidget* content, int maxHeight, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int _maxHeight;
};

} // namespace ostrim
