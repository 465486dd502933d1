#pragma once

#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"

class QVariantAnimation;

namespace ostrim {

namespace detail {
class KeyboardFocus;
}

// The frame of every agent card: at most 520 px wide, a 3 px stripe of the accent colour
// down its left side, the content on the raised surface inside a 1 px border.
class AgentCardShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kStripe = 3;

    AgentCardShell(QWidget* child, detail::ColorSlot accent, QWidget* parent = nullptr);
    detail::ColorSlot accent() const { return _accent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    detail::ColorSlot _accent;
};

// A compact outlined button of an agent card, 28 px high, label and outline in its colour.
// Busy: a spinner in place of the label. Not enabled: drawn faded, presses do nothing.
class AgentActionButton : public detail::Pressable {
    Q_OBJECT
public:
    AgentActionButton(const QString& label, detail::ColorSlot color, bool busy, bool enabled,
                      std::function<void()> onPress, QWidget* parent = nullptr);

    QString label() const { return _label; }
    bool isBusy() const { return _busy; }
    detail::ColorSlot colorSlot() const { return _color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    detail::ColorSlot _color;
    bool _busy;
    QVariantAnimation* _spin = nullptr;
};

} // namespace ostrim
