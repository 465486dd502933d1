#pragma once

#include <functional>

#include <QWidget>

namespace ostrim::detail {

// "Ostrim AI is thinking..." on a light tint of the accent.
class AiStrip : public QWidget {
public:
    explicit AiStrip(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The target shown while files are dragged over the composer.
class DropZone : public QWidget {
public:
    explicit DropZone(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class KeyboardFocus;

// The box around the field and its buttons: an accent outline while files are dragged over it,
// the focus ring while the field has the focus from the keyboard.
class ComposerBox : public QWidget {
public:
    ComposerBox(std::function<bool()> dragging, QWidget* parent);
    void ringFor(QWidget* field);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> _dragging;
    KeyboardFocus* _focus = nullptr;
};

} // namespace ostrim::detail
