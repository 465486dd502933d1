#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <cstdint>
#include <cstring>

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <typeinfo>
#define OSTRIM_A11Y_SEES_HANDLERS 1
#endif

namespace ostrim::test {

// Roles a user can act on: a screen reader announces these, so each needs a name.
inline bool isInteractiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
        return true;
    default:
        return false;
    }
}

namespace a11y {

inline QString describe(QAccessibleInterface* iface)
{
    QString where;
    if (QObject* o = iface->object()) {
        where = QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty()) {
            where += QLatin1Char('#') + o->objectName();
        }
    }
    // The nearest named ancestor says where on the screen the control sits.
    for (QAccessibleInterface* up = iface->parent(); up; up = up->parent()) {
        const QString name = up->text(QAccessible::Name);
        if (!name.isEmpty()) {
            where += QStringLiteral(" in \"%1\"").arg(name);
            break;
        }
    }
    return QStringLiteral("%1 (role 0x%2)").arg(where).arg(int(iface->role()), 0, 16);
}

inline void collectUnnamed(QAccessibleInterface* iface, QStringList& out, int depth)
{
    // A cycle in a hand-written tree must not hang the test.
    if (!iface || !iface->isValid() || depth > 200 || iface->state().invisible) {
        return;
    }
    if (isInteractiveRole(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty()) {
        out << describe(iface);
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        collectUnnamed(iface->child(i), out, depth + 1);
    }
}

#ifdef OSTRIM_A11Y_SEES_HANDLERS
// Reaches the protected handlers of QWidget to find which function a widget's own class
// puts in their place.
struct HandlerProbe : QWidget {
    using Handler = void (QWidget::*)(QMouseEvent*);
    static Handler press() { return &HandlerProbe::mousePressEvent; }
    static Handler release() { return &HandlerProbe::mouseReleaseEvent; }
};

// The function a virtual handler resolves to for this widget (the Itanium ABI stores a
// pointer to a virtual member as 1 + its offset in the table of virtual functions).
inline const void* resolvedHandler(const QWidget* w, HandlerProbe::Handler handler)
{
    struct Raw {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw{};
    static_assert(sizeof(raw) == sizeof(handler));
    std::memcpy(&raw, &handler, sizeof raw);
    if (!(raw.ptr & 1)) {
        return nullptr;
    }
    const char* self = reinterpret_cast<const char*>(w) + raw.adj;
    const void* const* table = *reinterpret_cast<const void* const* const*>(self);
    return table[(raw.ptr - 1) / sizeof(void*)];
}

// Whether the handler comes from the application (or the test) rather than the toolkit.
inline bool ownHandler(const QWidget* w, HandlerProbe::Handler handler)
{
    Dl_info info{};
    const void* fn = resolvedHandler(w, handler);
    if (!fn || !dladdr(fn, &info) || !info.dli_fname) {
        return false;
    }
    return !QByteArray(info.dli_fname).contains("libQt6");
}
#endif

// What a user can click: a button, a widget of ours that handles presses or releases, or
// one that shows the pointing hand. A viewport counts for its scroll area.
inline bool reactsToMouse(const QWidget* w)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        // A field's decorative glyph is drawn by a button that the kit announces as a picture.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QAbstractButton*>(button));
        return !iface || iface->role() != QAccessible::Graphic;
    }
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor) {
        return true;
    }
#ifdef OSTRIM_A11Y_SEES_HANDLERS
    return ownHandler(w, HandlerProbe::press()) || ownHandler(w, HandlerProbe::release());
#else
    return false;
#endif
}

// Announced as something to act on: an interactive role of its own, or items it paints
// itself (a painted list's rows) that have one. A painted list with no items now (no recent
// emoji yet) is announced as the empty list it is.
inline bool announcesControl(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) {
        return false;
    }
    if (isInteractiveRole(iface->role())) {
        return true;
    }
    switch (iface->role()) {
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::Table:
        if (iface->childCount() == 0) {
            return true;
        }
        break;
    default: break;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child && (!child->object() || child->object() == w) && isInteractiveRole(child->role())) {
            return true;
        }
    }
    return false;
}

// The widget's own class (a class without the object macro reports its base's name), its
// object name and the nearest named thing around it.
inline QString describeWidget(QWidget* w)
{
    QString type = QString::fromLatin1(w->metaObject()->className());
#ifdef OSTRIM_A11Y_SEES_HANDLERS
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        type = QString::fromLatin1(demangled);
    }
    std::free(demangled);
#endif
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    const QString described = describe(iface);
    return type + described.mid(described.indexOf(QLatin1Char(w->objectName().isEmpty() ? ' ' : '#')));
}

inline void collectUnreachable(QWidget* root, QStringList& out)
{
    QList<QWidget*> all{root};
    all += root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || !w->isEnabled() || w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            continue;
        }
        // A widget whose click has its key elsewhere says so (a dialog's scrim closes on a
        // click, as Escape does).
        if (w->property("ostrimPointerOnly").toBool()) {
            continue;
        }
        QWidget* control = w;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w) {
            control = area;
        }
        if (!reactsToMouse(w)) {
            continue;
        }
        // A part of a control the keyboard reaches (the painted row of a list item) is reached
        // with it; a widget shown inside a list (a card in a message) or a field's own button
        // (the eye of a password) is a control of its own.
        bool partOfControl = false;
        for (QWidget* up = control->parentWidget(); up && !partOfControl; up = up->parentWidget()) {
            QAccessibleInterface* around = QAccessible::queryAccessibleInterface(up);
            partOfControl = up->focusPolicy() != Qt::NoFocus && around && isInteractiveRole(around->role())
                            && around->role() != QAccessible::EditableText;
        }
        if (partOfControl) {
            continue;
        }
        // A list a field drives is reached through the field.
        auto* driver = qobject_cast<QWidget*>(control->property("ostrimDrivenBy").value<QObject*>());
        const bool driven = driver && driver->focusPolicy() != Qt::NoFocus && driver->isEnabled();
        QStringList faults;
        if (control->focusPolicy() == Qt::NoFocus && !driven) {
            faults << QStringLiteral("takes no keyboard focus");
        }
        if (!announcesControl(control)) {
            faults << QStringLiteral("has no interactive role");
        }
        if (!faults.isEmpty()) {
            out << describeWidget(control) + QStringLiteral(": ") + faults.join(QStringLiteral(", "));
        }
    }
    out.removeDuplicates();
}

// Roles a user presses: each of them acts on Return as on Space.
inline bool isPressRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Whether a focused button takes Return: a key it leaves alone goes on to its parent. The
// button's own signals are blocked meanwhile, so what its click would do does not happen, and
// a checked state the press flipped is put back.
inline bool takesReturn(QAbstractButton* button)
{
    QWidget* parent = button->parentWidget();
    if (!parent) {
        return true;
    }
    struct PassedOn : QObject {
        bool reached = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
                reached = true;
                return true;
            }
            return false;
        }
    } passedOn;
    parent->installEventFilter(&passedOn);
    {
        const QSignalBlocker quiet(button);
        const bool checked = button->isChecked();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
        button->setDown(false);
        if (button->isChecked() != checked) {
            button->setChecked(checked);
        }
    }
    parent->removeEventFilter(&passedOn);
    return !passedOn.reached;
}

inline void collectDeafToReturn(QWidget* root, QStringList& out)
{
    QList<QAbstractButton*> buttons = root->findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(root)) {
        buttons.prepend(self);
    }
    for (QAbstractButton* button : std::as_const(buttons)) {
        if (!button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        if (!iface || !isPressRole(iface->role())) {
            continue;
        }
        if (!takesReturn(button)) {
            out << describeWidget(button) + QStringLiteral(": ignores Return");
        }
    }
}

} // namespace a11y

// Every shown interactive control under root (root included) that a screen reader would
// announce without a name.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList out;
    a11y::collectUnnamed(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

// Every shown widget under root (root included) that a user can click but not reach or
// hear: it reacts to the mouse and takes no keyboard focus or reports no role to act on, or
// it is a focusable button that does not act on Return.
inline QStringList unreachableControls(QWidget* root)
{
    QStringList out;
    a11y::collectUnreachable(root, out);
    a11y::collectDeafToReturn(root, out);
    return out;
}

} // namespace ostrim::test

// Fails naming every unnamed control and every control the keyboard cannot reach (each on
// a line of its own, as a failure message is cut short), so one run lists them all.
#define OSTRIM_VERIFY_NAMED(root)                                                                  \
    do {                                                                                           \
        const QStringList ostrimUnnamed = ::ostrim::test::unnamedControls(root);                  \
        for (const QString& ostrimEach : ostrimUnnamed) {                                          \
            qWarning("without an accessible name: %s", qPrintable(ostrimEach));                   \
        }                                                                                          \
        const QStringList ostrimUnreachable = ::ostrim::test::unreachableControls(root);          \
        for (const QString& ostrimEach : ostrimUnreachable) {                                      \
            qWarning("clickable but out of the keyboard's reach: %s", qPrintable(ostrimEach));    \
        }                                                                                          \
        QVERIFY2(ostrimUnnamed.isEmpty() && ostrimUnreachable.isEmpty(),                           \
                 qPrintable(QStringLiteral("controls without an accessible name:\n  ")            \
                            + ostrimUnnamed.join(QStringLiteral("\n  "))                           \
                            + QStringLiteral("\nclickable controls out of the keyboard's reach:\n  ") \
                            + ostrimUnreachable.join(QStringLiteral("\n  "))));                    \
    } while (false)
