#include "core/router/navigator.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

#include "core/router/dialog_host.h"
#include "core/router/focus_region.h"
#include "core/router/input_source.h"
#include "core/theme/tokens.h"

namespace ostrim {

namespace {

constexpr int kSettleTries = 20;
constexpr int kSettleRetryMs = 50;

bool canLand(const QWidget* w, const QWidget* page)
{
    if (!w || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()
        || w->property("ostrimNoLandingFocus").toBool() || (page != w && !page->isAncestorOf(w))) {
        return false;
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    return iface && !iface->text(QAccessible::Name).trimmed().isEmpty();
}

// The first named control of the page in reading order: panes from left to right, each from
// the top.
QWidget* firstNamedControl(QWidget* page)
{
    QWidget* best = nullptr;
    QPoint bestAt;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!canLand(w, page)) {
            continue;
        }
        const QPoint at = w->mapTo(page, QPoint(0, 0));
        if (!best || at.x() < bestAt.x() || (at.x() == bestAt.x() && at.y() < bestAt.y())) {
            best = w;
            bestAt = at;
        }
    }
    return best;
}

// The control a page names as where its keys go (a conversation's composer), marked with
// the property "ostrimLandingFocus".
QWidget* landingControl(QWidget* page)
{
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->property("ostrimLandingFocus").toBool() && canLand(w, page)) {
            return w;
        }
    }
    return nullptr;
}

bool focusInside(const QWidget* page)
{
    const QWidget* fw = QApplication::focusWidget();
    if (!fw && page->window()) {
        fw = page->window()->focusWidget();
    }
    return fw && fw->isVisible() && (fw == page || page->isAncestorOf(fw));
}

} // namespace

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
    // What is shown now (the top page may already have gone).
    QWidget* before = _stack->currentWidget();
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : (window() ? window()->focusWidget() : nullptr);
    const bool focusWasHere = !focused || !focused->isVisible() || (before && before->isAncestorOf(focused));
    if (before && focused && before->isAncestorOf(focused)) {
        for (Page& p : _pages) {
            if (p.widget == before) {
                p.lastFocus = focused;
            }
        }
    }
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
        next.append({spec.key, w, {}});
        isNew.append(true);
    }
    // What the new top page focused for itself, before anything hides: a page that hides
    // with the focus in it passes the focus on along the chain, into whatever comes next.
    QPointer<QWidget> pick = next.isEmpty() || !next.last().widget ? nullptr : next.last().widget->focusWidget();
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
        if (t != before && focusWasHere) {
            settleFocus(t, pick, _pages.last().lastFocus, kSettleTries, true);
        }
    }
    // Pages never cover the dialogs open over them.
    if (DialogHost* host = DialogHost::of(this); host && host->isVisible()) {
        host->raise();
    }
    Q_EMIT pagesChanged();
}

void Navigator::focusTopPage()
{
    if (QWidget* t = top()) {
        settleFocus(t, t->focusWidget(), _pages.last().lastFocus, kSettleTries, true);
    }
}

void Navigator::settleFocus(QWidget* page, QPointer<QWidget> pick, QPointer<QWidget> back, int triesLeft, bool first)
{
    if (!page || page != top()) {
        return;
    }
    // An open dialog keeps the focus.
    if (DialogHost* host = DialogHost::of(this); host && host->isVisible()) {
        return;
    }
    QWidget* fw = QApplication::focusWidget() ? QApplication::focusWidget() : window()->focusWidget();
    if (!first && focusInside(page) && fw != page && !fw->property("ostrimNoLandingFocus").toBool()) {
        return;
    }
    QWidget* to = nullptr;
    if (!isVisible()) {
        // Not placed in the window yet (a navigator that takes another's place): later.
    } else if (pick && canLand(pick, page)) {
        to = pick;
    } else if (back && canLand(back, page)) {
        to = back;
    } else if (QWidget* landing = landingControl(page)) {
        to = landing;
    } else {
        to = firstNamedControl(page);
    }
    if (to) {
        // After a key (a sign-in by Return, a menu entry chosen by keys) the control shows the
        // ring the keyboard would give it; after a click it shows none.
        if (to != fw) {
            to->setFocus(lastInputWasKeyboard() ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
        return;
    }
    if (triesLeft > 0) {
        QPointer<QWidget> guard(page);
        // A later try leaves a focus the user (or the page) has placed in the page meanwhile.
        QTimer::singleShot(kSettleRetryMs, this, [this, guard, pick, back, triesLeft] {
            if (guard) {
                settleFocus(guard, pick, back, triesLeft - 1, false);
            }
        });
    }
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
