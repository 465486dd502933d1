#pragma once

#include <chrono>

#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "features/notifications/app_notification.h"

class QPainter;
class QVariantAnimation;

namespace ostrim {

struct HalvoColors;

namespace detail {

// The picture of one notification toast: a 320-wide rounded card with a stripe and an icon
// in the type's accent, the title on one line and the body on at most two.
class ToastCard {
public:
    static constexpr int kWidth = 320;
    static constexpr int kRadius = 12;

    explicit ToastCard(const AppNotification& notification);

    int height() const;
    QRectF closeRect() const;
    // The body as drawn: at most two lines, the second cut with an ellipsis when needed.
    const QStringList& bodyLines() const { return _bodyLines; }
    QString shownTitle() const;
    void paint(QPainter& p, const HalvoColors& colors) const;

private:
    AppNotification _notification;
    QFont _titleFont;
    QFont _bodyFont;
    QStringList _bodyLines;
};

// One toast on screen: it slides in from the right while it fades in, closes itself after
// its lifetime, and on that or its close button slides out again before it asks to be
// dismissed. A click anywhere else on the card is a tap.
class ToastItem : public QWidget {
    Q_OBJECT
public:
    ToastItem(const AppNotification& notification, std::chrono::milliseconds lifetime, int animationMs,
              QWidget* parent = nullptr);

    const AppNotification& notification() const { return _notification; }
    // How far right of its place the card is drawn now, in pixels (0 once in).
    qreal slideOffset() const;
    // 0 (hidden) to 1 (shown).
    qreal opacity() const;
    bool isLeaving() const { return _leaving; }
    bool isTimerRunning() const { return _timer.isActive(); }
    QRect closeButtonRect() const { return _card.closeRect().toAlignedRect(); }

    // Slides out, then asks to be dismissed; once.
    void _dismiss();

    QSize sizeHint() const override;

Q_SIGNALS:
    void dismissRequested();
    void tapped();
    void slideChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppNotification _notification;
    ToastCard _card;
    QVariantAnimation* _ctrl;
    QTimer _timer;
    bool _leaving = false;
    bool _dismissed = false;
    bool _pressed = false;
};

} // namespace detail
} // namespace ostrim
