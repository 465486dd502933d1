/*
 * Repaints a widget through an event filter on that same widget when a style or palette change
 * reaches it.
 */
#include "shared/widgets/theme_change.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ostrim::detail {

bool isThemeChange(const QEvent* event)
{
    return event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange;
}

namespace {

class ThemeRepaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isThemeChange(event)) {
            // The cast holds because the filter is only ever installed on a QWidget.
            static_cast<QWidget*>(watched)->update();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Parented to the widget, the filter is deleted with it.
void repaintOnThemeChange(QWidget* widget) { widget->installEventFilter(new ThemeRepaint(widget)); }

} // namespace ostrim::detail
