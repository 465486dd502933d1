#include "shared/widgets/pressable.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "core/theme/halvo_colors.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_style.h"

namespace ostrim::detail {

namespace {

class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(Pressable* w) : QAccessibleWidget(w, w->accessibleRole()) {}

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            s = button()->text();
        }
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            if (role() == QAccessible::ListItem || role() == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = button()->isChecked();
            } else {
                s.checkable = true;
                s.checked = button()->isChecked();
            }
        }
        return s;
    }

    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && button()->isEnabled()) {
            button()->click();
        }
    }

private:
    Pressable* button() const { return static_cast<Pressable*>(widget()); }
};

QAccessibleInterface* pressableFactory(const QString&, QObject* object)
{
    if (auto* p = qobject_cast<Pressable*>(object)) {
        return new PressableAccessible(p);
    }
    return nullptr;
}

} // namespace

Pressable::Pressable(QAccessible::Role role, QWidget* parent)
    : QAbstractButton(parent), _role(role), _focus(new KeyboardFocus(this))
{
    installAccessibleFactory(pressableFactory);
    repaintOnThemeChange(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    clickOnReturn(this);
}

bool Pressable::showsFocusRing() const { return _focus->shown(); }

void Pressable::paintFocusMark(QPainter& p, const QRectF& shape, qreal radius) const
{
    if (_focus->shown()) {
        paintInnerFocusRing(p, shape, radius, focusMarkColor(HalvoColorsContext::colors(this)));
    }
}

void Pressable::nextCheckState() {}

void Pressable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusMark(p, QRectF(rect()), 4);
}

} // namespace ostrim::detail
