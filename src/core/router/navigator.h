#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace ostrim {

enum class PageTransition {
    // The application's default page: a short fade in (none under reduced motion).
    standard,
    // Shown and removed without animation (the settings page).
    none,
};

// One page a navigator should show: pages with the same key are kept across updates.
struct PageSpec {
    QString key;
    std::function<QWidget*()> build;
    PageTransition transition = PageTransition::standard;
    // Called after the page is in place, for a new and for a kept page alike.
    std::function<void(QWidget*)> update;
};

// A stack of pages of which only the top one is shown. The router keeps one for the whole
// window (the root navigator, which hosts the in-window dialogs) and one inside the shell.
//
// A change of the top page hands the keyboard focus over when it was in the page that gave
// way (or nowhere): to the control the page focused for itself, else back to the control
// that had it when the page was last on top, else to the control the page marks with the
// property "ostrimLandingFocus" (where its keys go, as a conversation's composer), else to
// the page's first named control in reading order (panes left to right, each from the top). Controls marked with the property
// "ostrimNoLandingFocus" (the splitters between panes) never take it so. While the page has
// no such control yet (it is loading), the focus follows once it has one. It comes with the
// focus ring when the user's last press was a key.

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    int depth() const { return int(_pages.size()); }
    QWidget* page(int index) const;
    QWidget* top() const;
    QString topKey() const;

    // Makes the stack match `specs`, bottom first: a page whose key is already present is
    // kept as it is, others are built; pages no longer wanted are removed.
    void setPages(const QList<PageSpec>& specs);

    // Hands the focus to the top page as a change of page does (a navigator that takes the
    // place of another, as after signing in).
    void focusTopPage();

    // Duration of a standard page's fade for a page; 0 disables it. Motion::of by default.
    void setTransitionDuration(std::function<int(const QWidget*)> duration) { _duration = std::move(duration); }

Q_SIGNALS:
    void pagesChanged();

private:
    struct Page {
        QString key;
        QPointer<QWidget> widget;
        // The focus inside the page when another page covered it.
        QPointer<QWidget> lastFocus;
    };
    void fadeIn(QWidget* page);
    // `pick` is what the page focused for itself, `back` what had the focus when it was
    // last on top; a later try (the page still loading) leaves a focus the user placed.
    void settleFocus(QWidget* page, QPointer<QWidget> pick, QPointer<QWidget> back, int triesLeft, bool first);

    QList<Page> _pages;
    QStackedLayout* _stack;
    std::function<int(const QWidget*)> _duration;
};

} // namespace ostrim
