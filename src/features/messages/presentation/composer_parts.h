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

// The box around the field and its buttons: an accent outline while files are dragged over it.
class ComposerBox : public QWidget {
public:
    ComposerBox(std::function<bool()> dragging, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> _dragging;
};

} // namespace ostrim::detail
