#pragma once

#include <chrono>

#include <QTimer>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace ostrim {

struct HalvoColors;

namespace detail {

// What every toast does, whatever it shows and wherever it stands: it comes in over its
// animation (its subclass draws the slide and the fade from progress()), its lifetime runs
// from its creation, and at the end of that or on dismiss() it goes back out from wherever
// the entrance has got to and then emits left(), once.
class TransientToast : public QWidget {
    Q_OBJECT
public:
    // 0 (hidden) to 1 (shown), linear in time.
    qreal progress() const;
    std::chrono::milliseconds lifetime() const { return _timer.intervalAsDuration(); }
    bool isTimerRunning() const { return _timer.isActive(); }
    // On its way out, or out.
    bool isLeaving() const { return _leaving; }
    bool hasLeft() const { return _left; }

    void dismiss();

Q_SIGNALS:
    // The entrance or the exit moved on.
    void progressChanged();
    // The exit is over; emitted once.
    void left();

protected:
    TransientToast(std::chrono::milliseconds lifetime, int animationMs, QWidget* parent);
    // Starts the entrance and the lifetime; the subclass calls it once it is built.
    void begin();

private:
    QVariantAnimation* _animation;
    QTimer _timer;
    bool _leaving = false;
    bool _left = false;
};

// A toast's card over `rect`: the raised surface with `radius` corners, a stripe of
// `accent` `stripe` wide down its left edge and a 1 px border.
void paintToastCard(QPainter& p, const QRectF& rect, qreal radius, qreal stripe, const QColor& accent,
                    const HalvoColors& colors);

} // namespace detail
} // namespace ostrim
