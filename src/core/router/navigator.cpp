#include "core/router/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedLayout>

#include "core/router/dialog_host.h"
#include "core/router/focus_region.h"
#include "core/theme/tokens.h"

namespace ostrim {

Navigator::Navigator(QWidget* parent)
    : QWidget(parent), _stack(new QStackedLayout(this)), _duration([](const QWidget* w) { return Motion::of(w); })
{
    _stack->setContentsMargins(0, 0, 0, 0);
}

QWidget* Navigator::page(int index) const
{
    return index >= 0 && index < _pages.size() ? _pages.at(index).widget.data() : nullptr;
}

QWidget* Navigator::top() const { return _pages.isEmpty() ? nullptr : _pages.last().widget.data(); }

QString Navigator::topKey() const { return _pages.isEmpty() ? QString() : _pages.last().key; }

void Navigator::setPages(const QList<PageSpec>& specs)
{
    QList<Page> old = _pages;
    QList<Page> next;
    QList<bool> isNew;
    for (const PageSpec& spec : specs) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old.at(i).widget && old.at(i).key == spec.key) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            next.append(old.takeAt(found));
            isNew.append(false);
            continue;
        }
        QWidget* w = spec.build ? spec.build() : nullptr;
        if (!w) {
            w = new QWidget;
        }
        // A page that goes leaves the focus to the one shown next, not to its neighbours.
        markFocusRegion(w);
        _stack->addWidget(w);
        next.append({spec.key, w});
        isNew.append(true);
    }
    for (const Page& gone : old) {
        if (gone.widget) {
            _stack->removeWidget(gone.widget);
            gone.widget->hide();
            // Later: the removal may come from a click inside that very page.
            gone.widget->deleteLater();
        }
    }
    _pages = next;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (specs.at(i).update && _pages.at(i).widget) {
            specs.at(i).update(_pages.at(i).widget);
        }
    }
    if (QWidget* t = top()) {
        const bool wasCurrent = _stack->currentWidget() == t;
        _stack->setCurrentWidget(t);
        if (!wasCurrent && isNew.last() && specs.last().transition == PageTransition::standard) {
            fadeIn(t);
        }
    }
    // Pages never cover the dialogs open over them.
    if (DialogHost* host = DialogHost::of(this); host && host->isVisible()) {
        host->raise();
    }
    Q_EMIT pagesChanged();
}

void Navigator::fadeIn(QWidget* page)
{
    const int ms = _duration ? _duration(page) : 0;
    if (ms <= 0) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", effect);
    anim->setDuration(ms);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> guard(page);
    connect(anim, &QPropertyAnimation::finished, page, [guard, effect] {
        // Drawing through the effect costs; the settled page draws directly.
        if (guard && guard->graphicsEffect() == effect) {
            guard->setGraphicsEffect(nullptr);
        }
    });
    anim->start();
}

} // namespace ostrim
