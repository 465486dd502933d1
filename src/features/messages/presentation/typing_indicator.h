#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace ostrim::detail {

class TextLabel;

// Three dots whose opacity runs in a wave once a second.
class TypingDots : public QWidget {
    Q_OBJECT
public:
    explicit TypingDots(QWidget* parent = nullptr);
    // The opacity of dot i at animation value v (0..1).
    static qreal dotOpacity(qreal v, int i);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* _controller;
};

// "ada is typing..." under the list, with the dots.
class TypingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TypingIndicator(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    QString text() const;

private:
    TypingDots* _dots;
    TextLabel* _text;
};

} // namespace ostrim::detail
