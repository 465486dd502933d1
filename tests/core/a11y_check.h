#pragma once

#include <QAccessible>
#include <QStringList>
#include <QTest>
#include <QWidget>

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

} // namespace a11y

// Every shown interactive control under root (root included) that a screen reader would
// announce without a name.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList out;
    a11y::collectUnnamed(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

} // namespace ostrim::test

// Fails naming every unnamed control (each on a line of its own, as a failure message is
// cut short), so one run lists them all.
#define OSTRIM_VERIFY_NAMED(root)                                                                  \
    do {                                                                                           \
        const QStringList ostrimUnnamed = ::ostrim::test::unnamedControls(root);                  \
        for (const QString& ostrimEach : ostrimUnnamed) {                                          \
            qWarning("without an accessible name: %s", qPrintable(ostrimEach));                   \
        }                                                                                          \
        QVERIFY2(ostrimUnnamed.isEmpty(),                                                          \
                 qPrintable(QStringLiteral("controls without an accessible name:\n  ")            \
                            + ostrimUnnamed.join(QStringLiteral("\n  "))));                        \
    } while (false)
