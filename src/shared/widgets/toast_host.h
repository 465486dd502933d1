#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "shared/widgets/toast.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QAbstractButton;

namespace ostrim::detail {

// One toast in the root overlay: it slides and fades in over 220 ms, starts its timer on
// creation, and on the timer or its close button slides out and removes itself, once.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kTop = 52;
    static constexpr int kRight = 16;
    static constexpr int kAnimationMs = 220;

    // `context` is the view the toast was raised from: the toast takes the theme of its
    // nearest themed ancestor and follows that theme's changes while it is shown.
    ToastHost(QWidget* overlay, const QString& message, ToastKind kind, std::chrono::milliseconds duration,
              QWidget* context = nullptr);

    QString message() const { return _message; }
    ToastKind kind() const { return _kind; }
    // How long it stays, counted from its creation.
    std::chrono::milliseconds duration() const { return _timer.intervalAsDuration(); }
    bool isDismissing() const { return _dismissing; }
    bool isRemoved() const { return _removed; }
    QAbstractButton* closeButton() const { return _close; }
    // 0 (hidden) to 1 (shown).
    qreal progress() const;

    void dismiss();

Q_SIGNALS:
    // The toast left the overlay; emitted once.
    void removed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void finishLeaving();
    void followTheme();

    QString _message;
    ToastKind _kind;
    QAbstractButton* _close;
    QVariantAnimation* _controller;
    QGraphicsOpacityEffect* _opacity;
    QTimer _timer;
    QPointer<QWidget> _themeSource;
    bool _dismissing = false;
    bool _removed = false;
};

} // namespace ostrim::detail
