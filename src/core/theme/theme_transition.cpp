#include "core/theme/theme_transition.h"

#include <QEasingCurve>
#include <QTimeLine>

namespace ostrim {

ThemeTransition::ThemeTransition(Apply apply, int durationMs, QObject* parent)
    : QObject(parent), _apply(std::move(apply)), _timeLine(new QTimeLine(durationMs, this))
{
    _timeLine->setEasingCurve(QEasingCurve::Linear);
    // Each step restyles the whole window; a step every 40 ms is smooth enough and keeps
    // a 200 ms change to a handful of them.
    _timeLine->setUpdateInterval(40);
    connect(_timeLine, &QTimeLine::valueChanged, this, [this](qreal t) { step(t); });
    connect(_timeLine, &QTimeLine::finished, this, [this] { step(1); });
}

ThemeTransition::~ThemeTransition() = default;

bool ThemeTransition::isRunning() const { return _to.has_value(); }

void ThemeTransition::moveTo(const HalvoColors& target, bool animate)
{
    if (_to ? *_to == target : (_shown && *_shown == target)) {
        return;
    }
    if (!_shown || !animate) {
        _timeLine->stop();
        _from.reset();
        _to.reset();
        show(target);
        return;
    }
    _from = *_shown;
    _to = target;
    _timeLine->stop();
    _timeLine->setCurrentTime(0);
    _timeLine->start();
}

void ThemeTransition::step(qreal t)
{
    if (!_from || !_to || t <= 0) {
        return; // nothing to move yet: the palette shown is the starting one
    }
    if (t >= 1) {
        const HalvoColors target = *_to;
        _timeLine->stop();
        _from.reset();
        _to.reset();
        show(target);
        return;
    }
    show(_from->lerp(&*_to, t));
}

void ThemeTransition::show(const HalvoColors& colors)
{
    _shown = colors;
    if (_apply) {
        _apply(colors);
    }
}

} // namespace ostrim
