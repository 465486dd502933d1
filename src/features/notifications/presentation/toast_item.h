#pragma once

#include <chrono>

#include <QFont>
#include <QRectF>
#include <QStringList>

#include "features/notifications/app_notification.h"
#include "shared/widgets/transient_toast.h"

class QPainter;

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

// One notification toast on screen, placed by its overlay: it slides in from the right while
// it fades in, and after its lifetime or on its close button slides out again, after which it
// has left. A click anywhere else on the card is a tap.
class ToastItem : public TransientToast {
    Q_OBJECT
public:
    ToastItem(const AppNotification& notification, std::chrono::milliseconds lifetime, int animationMs,
              QWidget* parent = nullptr);

    const AppNotification& notification() const { return _notification; }
    // How far right of its place the card is drawn now, in pixels (0 once in).
    qreal slideOffset() const;
    // 0 (hidden) to 1 (shown).
    qreal opacity() const;
    QRect closeButtonRect() const { return _card.closeRect().toAlignedRect(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppNotification _notification;
    ToastCard _card;
    bool _pressed = false;
};

} // namespace detail
} // namespace ostrim
