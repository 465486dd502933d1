#include <QEvent>
#include <QGraphicsEffect>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include "core/router/dialog_host.h"

namespace ostrim {

namespace {

const char* const kOverlayName = "ostrimRootOverlay";

// Covers the window's whole content above everything else, dialogs included. Only its
// visible children take the mouse: the layer is masked to them and hidden when it has none
// (an empty mask would mean no mask at all).
class RootOverlay : public QWidget {
public:
    explicit RootOverlay(QWidget* window) : QWidget(window)
    {
        setObjectName(QLatin1String(kOverlayName));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
        hide();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
            auto* ce = static_cast<QChildEvent*>(e);
            if (ce->child()->isWidgetType() && e->type() == QEvent::ChildAdded) {
                ce->child()->installEventFilter(this);
            }
            scheduleRefresh();
        }
        return QWidget::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == parentWidget()) {
            if (e->type() == QEvent::Resize) {
                setGeometry(parentWidget()->rect());
            } else if (e->type() == QEvent::ChildAdded) {
                // Stay above whatever the window gains later.
                scheduleRefresh();
            }
        } else if (watched->parent() == this) {
            switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                scheduleRefresh();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    void scheduleRefresh()
    {
        if (_refreshQueued) {
            return;
        }
        _refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            _refreshQueued = false;
            refresh();
        });
    }

    void refresh()
    {
        QRegion region;
        for (QObject* o : children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && w->isVisibleTo(this)) {
                region += drawnRect(w);
            }
        }
        if (region.isEmpty()) {
            hide();
            return;
        }
        setMask(region);
        show();
        raise();
    }

    // A child's shadow or glow is drawn outside its geometry: masked to the geometry alone, a
    // card's shadow would show only in the corners its rounding leaves, as grey wedges.
    static QRect drawnRect(const QWidget* w)
    {
        const QGraphicsEffect* effect = w->graphicsEffect();
        if (!effect || !effect->isEnabled()) {
            return w->geometry();
        }
        return effect->boundingRectFor(QRectF(QPointF(0, 0), QSizeF(w->size()))).toAlignedRect().translated(w->pos());
    }

    bool _refreshQueued = false;
};

} // namespace

QWidget* rootOverlay(QWidget* context)
{
    if (!context) {
        return nullptr;
    }
    QWidget* window = context->window();
    if (auto* existing = window->findChild<RootOverlay*>(QLatin1String(kOverlayName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new RootOverlay(window);
}

} // namespace ostrim
