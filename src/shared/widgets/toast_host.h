#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>

#include "shared/widgets/toast.h"
#include "shared/widgets/transient_toast.h"

class QGraphicsOpacityEffect;
class QAbstractButton;

namespace ostrim::detail {

// One toast in the root overlay, above the toasts already there: it slides and fades in over
// 220 ms, and when its time is up or its close button is pressed it slides out and removes
// itself.
class ToastHost : public TransientToast {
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
    QAbstractButton* closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void followTheme();

    QString _message;
    ToastKind _kind;
    QAbstractButton* _close;
    QGraphicsOpacityEffect* _opacity;
    QPointer<QWidget> _themeSource;
};

} // namespace ostrim::detail
