#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace ostrim {

class Router;

// The router whose pages hold `view`: that of the nearest enclosing navigator a router
// owns, else the router behind rootNavigatorKey; nullptr when there is none (a view shown
// outside any router, as in the gallery).
Router* routerFor(const QWidget* view);

// Goes to `location` and hands the screen shown there the keyboard, at its landing control
// (else its first named control, once one shows): the user chose that screen from a list or
// a menu beside it and means to go on there. Nothing without a router.
void openScreen(Router* router, const QString& location);

// A view's tie to its router, found when first needed (a view is often built before it is
// placed in a page). Once found, every location change of that router is signalled.
class RouterLink : public QObject {
    Q_OBJECT
public:
    explicit RouterLink(QWidget* view);

    Router* router();
    // The current location as text ("/channel/42"); empty without a router.
    QString location();
    // Replaces the current location; nothing without a router.
    void go(const QString& location);
    // Goes to a screen the user chose from a list beside it and hands it the keyboard, as the
    // page's landing control would take it had the focus been in the page that gave way:
    // who opens a conversation means to write in it.
    void open(const QString& location);

Q_SIGNALS:
    void locationChanged();

private:
    QWidget* _view;
    QPointer<Router> _router;
    QMetaObject::Connection _connection;
};

} // namespace ostrim
