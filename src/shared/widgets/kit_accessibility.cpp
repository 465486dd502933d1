#include "shared/widgets/kit_accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/number_stepper.h"

namespace ostrim {

void setControlLabel(QWidget* control, const QString& label)
{
    if (!control || label.isEmpty()) {
        return;
    }
    if (auto* select = qobject_cast<detail::SelectField*>(control)) {
        select->setAccessibleDescription(label);
        return;
    }
    if (auto* slider = qobject_cast<DesktopSlider*>(control)) {
        // The inner slider is what takes focus and what a screen reader lands on.
        slider->slider()->setAccessibleName(label);
    }
    if (control->accessibleName().isEmpty()) {
        control->setAccessibleName(label);
    }
}

namespace {
constexpr char kListRow[] = "ostrimListRow";
constexpr char kDecorative[] = "ostrimDecorative";
} // namespace

void markDecorative(QAction* glyph)
{
    detail::installKitAccessibility();
    glyph->setProperty(kDecorative, true);
}

void markAsListRow(QWidget* row)
{
    detail::installKitAccessibility();
    row->setProperty(kListRow, true);
}

namespace detail {

namespace {

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(KitSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        DesktopSlider* d = owner();
        if (t == QAccessible::Value && d) {
            return d->labelText();
        }
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty() && d) {
            s = d->accessibleName();
        }
        return s;
    }

    // The caller's range, not the slider's integer steps.
    QVariant currentValue() const override
    {
        DesktopSlider* d = owner();
        return d ? std::clamp(d->value(), d->minimum(), std::max(d->minimum(), d->maximum())) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override
    {
        // Moved as a user would move it: the owner decides through onChanged.
        if (DesktopSlider* d = owner()) {
            d->moveTo(value.toDouble());
        }
    }
    QVariant maximumValue() const override { return owner() ? owner()->maximum() : QVariant(); }
    QVariant minimumValue() const override { return owner() ? owner()->minimum() : QVariant(); }
    QVariant minimumStepSize() const override
    {
        DesktopSlider* d = owner();
        if (!d || !d->divisions()) {
            return 0.0;
        }
        return (d->maximum() - d->minimum()) / *d->divisions();
    }

private:
    DesktopSlider* owner() const { return qobject_cast<DesktopSlider*>(widget()->parentWidget()); }
};

class StepperAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(NumberStepper* stepper) : QAccessibleWidget(stepper, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                : QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? stepper()->valueText() : QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return stepper()->value(); }
    void setCurrentValue(const QVariant& value) override { stepper()->moveTo(value.toInt()); }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    QVariant minimumStepSize() const override { return stepper()->step(); }

private:
    NumberStepper* stepper() const { return static_cast<NumberStepper*>(widget()); }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object)
{
    if (auto* slider = qobject_cast<KitSlider*>(object)) {
        return new SliderAccessible(slider);
    }
    if (auto* stepper = qobject_cast<NumberStepper*>(object)) {
        return new StepperAccessible(stepper);
    }
    if (auto* tool = qobject_cast<QToolButton*>(object);
        tool && tool->defaultAction() && tool->defaultAction()->property(kDecorative).toBool()) {
        return new QAccessibleWidget(tool, QAccessible::Graphic);
    }
    if (object && object->isWidgetType() && object->property(kListRow).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ListItem);
    }
    return nullptr;
}

} // namespace

void installAccessibleFactory(QAccessibleInterface* (*factory)(const QString& key, QObject* object))
{
    static QList<QAccessible::InterfaceFactory> installed;
    if (!installed.contains(factory)) {
        installed << factory;
        QAccessible::installFactory(factory);
    }
}

void installKitAccessibility() { installAccessibleFactory(kitFactory); }

} // namespace detail

} // namespace ostrim
