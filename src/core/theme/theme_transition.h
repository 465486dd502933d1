#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "core/theme/halvo_colors.h"

class QTimeLine;

namespace ostrim {

// Carries the window from the palette it shows to a new one through HalvoColors::lerp over
// a fixed time, handing every step to `apply`. The first palette, and every change while
// animations are off (reduced motion), is applied at once. A change during a transition
// starts from the palette shown at that moment.
class ThemeTransition : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const HalvoColors&)>;
    static constexpr int standardMs = 200;

    explicit ThemeTransition(Apply apply, int durationMs = standardMs, QObject* parent = nullptr);
    ~ThemeTransition() override;

    void moveTo(const HalvoColors& target, bool animate);

    // The palette last applied, or nullptr before the first.
    const HalvoColors* shown() const { return _shown ? &*_shown : nullptr; }
    bool isRunning() const;
    // Its clock (tests set its time instead of waiting).
    QTimeLine* timeLine() const { return _timeLine; }

private:
    void step(qreal t);
    void show(const HalvoColors& colors);

    Apply _apply;
    QTimeLine* _timeLine;
    std::optional<HalvoColors> _from;
    std::optional<HalvoColors> _to;
    std::optional<HalvoColors> _shown;
};

} // namespace ostrim
