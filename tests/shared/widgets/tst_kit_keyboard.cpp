// The kit's controls from the keyboard: each takes the focus by Tab, shows a focus mark that
// stands out in both themes, and acts on its keys; and the shared check that finds what a
// user can click but not reach.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "core/a11y_check.h"
#include "shared/widgets/activation_keys.h"
#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/number_stepper.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/segmented_control.h"
#include "widget_test_support.h"

using namespace ostrim;
using namespace ostrim::test;
using detail::ButtonKind;
using detail::KitButton;

namespace {

// Builds a control into a window and says which of its widgets takes the focus.
using Build = std::function<QWidget*(ThemedWindow&)>;

// A field to start from, so that the controls after it get the focus from Tab (the first
// control of a window gets it when the window opens).
QLineEdit* startField(ThemedWindow& w)
{
    auto* field = w.add(new QLineEdit);
    field->setAccessibleName(QStringLiteral("Start"));
    return field;
}

bool showFrom(ThemedWindow& w, QLineEdit* start)
{
    if (!w.show()) {
        return false;
    }
    start->setFocus(Qt::OtherFocusReason);
    return start->hasFocus();
}

QWidget* lastSegment(QWidget* row) { return static_cast<detail::SegmentRow*>(row)->segments().last(); }

QToolButton* actionButton(QLineEdit* field, QAction* action)
{
    for (QToolButton* b : field->findChildren<QToolButton*>()) {
        if (b->defaultAction() == action) {
            return b;
        }
    }
    return nullptr;
}

// A widget that handles presses itself and nothing else.
class PressOnly : public QWidget {
public:
    PressOnly() { setFixedSize(40, 20); }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

class BareButton : public QAbstractButton {
public:
    BareButton()
    {
        setFixedSize(40, 20);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Bare"));
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A button made on the kit's base that paints only its look (a glyph on nothing): what the
// base owns (the ring, Return, the role) it gets without a line of its own.
class GlyphOnly : public detail::Pressable {
public:
    GlyphOnly()
    {
        setFixedSize(28, 28);
        setAccessibleName(QStringLiteral("Glyph"));
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

Q_DECLARE_METATYPE(Build)

class KitKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void focusMarkStandsOut_data();
    void focusMarkStandsOut();
    void buttonsActOnReturnAndSpace_data();
    void buttonsActOnReturnAndSpace();
    void selectOpensFromTheKeyboard_data();
    void selectOpensFromTheKeyboard();
    void selectAnnouncesItsLabelAndValue();
    void segmentsAreOneStopMovedByArrows();
    void stepperStepsFromTheKeyboard();
    void showPasswordButtonTakesTheFocus();
    void checkFindsClickableControlsOutOfReach();
    void baseAnnouncesRoleAndState_data();
    void baseAnnouncesRoleAndState();
};

void KitKeyboardTest::focusMarkStandsOut_data()
{
    QTest::addColumn<bool>("light");
    QTest::addColumn<Build>("build");
    const QList<std::pair<const char*, Build>> controls{
        {"filled button", [](ThemedWindow& w) { return w.add(new KitButton(QStringLiteral("Sign in"), ButtonKind::filled)); }},
        {"danger button", [](ThemedWindow& w) { return w.add(new KitButton(QStringLiteral("Delete"), ButtonKind::danger)); }},
        {"outlined button", [](ThemedWindow& w) { return w.add(new KitButton(QStringLiteral("Cancel"), ButtonKind::outlined)); }},
        {"text button", [](ThemedWindow& w) { return w.add(new KitButton(QStringLiteral("Sign up"), ButtonKind::text)); }},
        {"icon button",
         [](ThemedWindow& w) {
             return w.add(new detail::IconButton(QStringLiteral("close"), 16, &HalvoColors::textSecondary, QSize(28, 28),
                                                 QStringLiteral("Close")));
         }},
        {"button on the base", [](ThemedWindow& w) { return w.add(new GlyphOnly); }},
        {"toggle", [](ThemedWindow& w) { return w.add(new DesktopToggle(true, {})); }},
        {"checkbox", [](ThemedWindow& w) { return w.add(new DesktopCheckbox(false, {}, QStringLiteral("Play sounds"))); }},
        {"select",
         [](ThemedWindow& w) {
             return w.add(new DesktopSelect<int>({{1, QStringLiteral("1080p")}, {2, QStringLiteral("720p")}}, 1, {}, 110.0));
         }},
        {"segment",
         [](ThemedWindow& w) {
             return lastSegment(w.add(new SegmentedControl<int>({{1, QStringLiteral("Dark"), {}}, {2, QStringLiteral("Light"), {}}}, 2, {})));
         }},
        {"stepper button",
         [](ThemedWindow& w) { return w.add(new NumberStepper(5, 1, 60, 1, {}, QStringLiteral("min")))->decreaseButton(); }},
        {"slider", [](ThemedWindow& w) { return w.add(new DesktopSlider(0.5, 0, 1, std::nullopt, {}))->slider(); }},
        {"field action",
         [](ThemedWindow& w) {
             auto* field = w.add(new QLineEdit);
             field->setFixedWidth(200);
             QAction* reveal = field->addAction(QIcon(), QLineEdit::TrailingPosition);
             reveal->setText(QStringLiteral("Show password"));
             makeFieldActionFocusable(reveal);
             return static_cast<QWidget*>(actionButton(field, reveal));
         }},
    };
    for (bool light : {false, true}) {
        for (const auto& [name, build] : controls) {
            QTest::newRow(qPrintable(QString::fromLatin1(name) + (light ? QStringLiteral(", light") : QStringLiteral(", dark"))))
                << light << build;
        }
    }
}

// Reached by Tab from the field before it, the control changes a ring of pixels by at least
// 3:1 against what they showed before, in both themes: a fill that only darkens does not.
void KitKeyboardTest::focusMarkStandsOut()
{
    QFETCH(bool, light);
    QFETCH(Build, build);
    ReducedMotion instant;
    ThemedWindow w(light ? HalvoColors::light() : HalvoColors::dark());
    AppTheme::applyToApplication(light ? HalvoColors::light() : HalvoColors::dark());
    auto* before = w.add(new QLineEdit);
    before->setAccessibleName(QStringLiteral("Before"));
    QWidget* target = build(w);
    QVERIFY(target);
    QVERIFY(w.show());
    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    const QImage unfocused = shownOver(target);
    QVERIFY(tabTo(target));
    const QImage focused = shownOver(target);
    if (const QString dir = qEnvironmentVariable("OSTRIM_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-"));
        w.window->grab().save(dir + QStringLiteral("/focus-") + name.replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
    }
    // A ring of two pixels along a small control is well over this.
    const int standing = pixelsStandingOut(unfocused, focused);
    QVERIFY2(standing >= 40, qPrintable(QStringLiteral("%1 pixels stand out").arg(standing)));
    // A click shows no ring.
    before->setFocus(Qt::OtherFocusReason);
    target->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QVERIFY(pixelsStandingOut(unfocused, shownOver(target)) < 10);
}

void KitKeyboardTest::buttonsActOnReturnAndSpace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("kind"); // -1: the icon button, -2: a button on the kit's base
    for (auto [name, key] : {std::pair{"return", Qt::Key_Return}, {"keypad enter", Qt::Key_Enter}, {"space", Qt::Key_Space}}) {
        QTest::newRow((QByteArray(name) + " filled").constData()) << int(key) << int(ButtonKind::filled);
        QTest::newRow((QByteArray(name) + " text").constData()) << int(key) << int(ButtonKind::text);
        QTest::newRow((QByteArray(name) + " icon").constData()) << int(key) << -1;
        QTest::newRow((QByteArray(name) + " base").constData()) << int(key) << -2;
    }
}

// A focused button acts on the key once, and the key goes no further (a dialog around it
// would take Return as its own submit).
void KitKeyboardTest::buttonsActOnReturnAndSpace()
{
    QFETCH(int, key);
    QFETCH(int, kind);
    ThemedWindow w;
    QLineEdit* start = startField(w);
    QAbstractButton* button = kind == -1 ? static_cast<QAbstractButton*>(new detail::IconButton(
                                               QStringLiteral("close"), 16, &HalvoColors::textSecondary, QSize(28, 28), QStringLiteral("Close")))
                              : kind == -2 ? static_cast<QAbstractButton*>(new GlyphOnly)
                                           : new KitButton(QStringLiteral("Go"), ButtonKind(kind));
    w.add(button);
    int clicks = 0;
    connect(button, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
    QVERIFY(showFrom(w, start));
    QVERIFY(tabTo(button));
    QTest::keyClick(button, Qt::Key(key));
    QCOMPARE(clicks, 1);
}

void KitKeyboardTest::selectOpensFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << 0;
    QTest::newRow("return") << int(Qt::Key_Return) << 0;
    QTest::newRow("down") << int(Qt::Key_Down) << 0;
    QTest::newRow("alt down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    QTest::newRow("F4") << int(Qt::Key_F4) << 0;
}

// The list opens on the option shown; Down and Return choose the next one.
void KitKeyboardTest::selectOpensFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QList<int> chosen;
    ThemedWindow w;
    QLineEdit* start = startField(w);
    auto* select = w.add(new DesktopSelect<int>({{15, QStringLiteral("15 fps")}, {30, QStringLiteral("30 fps")}, {60, QStringLiteral("60 fps")}},
                                                30, [&chosen](const int& v) { chosen << v; }, 100.0));
    QVERIFY(showFrom(w, start));
    QVERIFY(tabTo(select));
    QTest::keyClick(select, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(select->optionMenu());
    QMenu* menu = select->optionMenu();
    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("30 fps"));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(chosen, QList<int>{60});
    QTRY_VERIFY(!select->optionMenu());
    // Back on the field, which still shows its ring.
    QTRY_VERIFY(select->hasFocus());
    QVERIFY(select->showsFocusRing());
}

// A select says what it sets, and the option it shows as its value: "Frame rate", "30 fps".
void KitKeyboardTest::selectAnnouncesItsLabelAndValue()
{
    ThemedWindow w;
    auto* select = w.add(new DesktopSelect<int>({{15, QStringLiteral("15 fps")}, {30, QStringLiteral("30 fps")}}, 30, {}, 100.0));
    setControlLabel(select, QStringLiteral("Frame rate"));
    auto* unlabelled = w.add(new DesktopSelect<int>({{1, QStringLiteral("One")}}, 1, {}, 100.0));
    QVERIFY(w.show());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(select);
    QCOMPARE(a->role(), QAccessible::ComboBox);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Frame rate"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("30 fps"));
    QVERIFY(a->state().collapsed && a->state().focusable);
    select->setValue(15);
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("15 fps"));
    // Without a label it is named by what it shows.
    QCOMPARE(QAccessible::queryAccessibleInterface(unlabelled)->text(QAccessible::Name), QStringLiteral("One"));
    OSTRIM_VERIFY_NAMED(w.window.get());
}

// Tab lands on the selected segment and leaves the row with the next Tab; the arrows move
// between the segments, Home and End to the ends; Space or Return choose.
void KitKeyboardTest::segmentsAreOneStopMovedByArrows()
{
    QList<QString> chosen;
    ThemedWindow w;
    QLineEdit* start = startField(w);
    auto* row = w.add(new SegmentedControl<QString>(
        {{"dark", QStringLiteral("Dark"), {}}, {"light", QStringLiteral("Light"), {}}, {"system", QStringLiteral("System"), {}}}, QStringLiteral("light"),
        [&chosen](const QString& v) { chosen << v; }));
    auto* after = w.add(new KitButton(QStringLiteral("After"), ButtonKind::outlined));
    QVERIFY(showFrom(w, start));
    const QList<detail::Segment*> segments = row->segments();
    QVERIFY(tabTo(segments.at(1)));
    QVERIFY(segments.at(1)->showsFocusRing());
    QTest::keyClick(segments.at(1), Qt::Key_Right);
    QVERIFY(segments.at(2)->hasFocus());
    QVERIFY(segments.at(2)->showsFocusRing());
    QTest::keyClick(segments.at(2), Qt::Key_Home);
    QVERIFY(segments.at(0)->hasFocus());
    QTest::keyClick(segments.at(0), Qt::Key_Space);
    QTest::keyClick(segments.at(0), Qt::Key_Down);
    QTest::keyClick(segments.at(1), Qt::Key_Return);
    QCOMPARE(chosen, (QList<QString>{"dark", "light"}));
    QCOMPARE(chosen.size(), 2);
    // The owner stores the choice: the row keeps its segments and the focus.
    row->setValue(QStringLiteral("dark"));
    QVERIFY(segments.at(1)->hasFocus());
    // One choice of several: a reader meets radio buttons, the chosen one checked.
    for (int i = 0; i < segments.size(); ++i) {
        QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(segments.at(i));
        QCOMPARE(segment->role(), QAccessible::RadioButton);
        QCOMPARE(segment->state().checked, i == 0);
    }
    QTest::keyClick(segments.at(1), Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    QVERIFY(segments.at(1)->hasFocus());
}

// Space and Return press the focused end; the arrows step from either end, Home and End ask
// for the bounds; an end that reaches its bound hands the focus to the other one.
void KitKeyboardTest::stepperStepsFromTheKeyboard()
{
    QList<int> reports;
    ThemedWindow w;
    QLineEdit* start = startField(w);
    NumberStepper* stepper = nullptr;
    stepper = w.add(new NumberStepper(59, 1, 60, 1, [&](int v) {
        reports << v;
        stepper->setValue(v);
    }, QStringLiteral("min")));
    QVERIFY(showFrom(w, start));
    QVERIFY(tabTo(stepper->decreaseButton()));
    QTest::keyClick(stepper->decreaseButton(), Qt::Key_Space);
    QTest::keyClick(stepper->decreaseButton(), Qt::Key_Up);
    QTest::keyClick(stepper->decreaseButton(), Qt::Key_Tab);
    QVERIFY(stepper->increaseButton()->hasFocus());
    QTest::keyClick(stepper->increaseButton(), Qt::Key_Return);
    QCOMPARE(reports, (QList<int>{58, 59, 60}));
    // At 60 the plus end is disabled: the focus moved to the minus end.
    QVERIFY(!stepper->increaseButton()->isEnabled());
    QVERIFY(stepper->decreaseButton()->hasFocus());
    QTest::keyClick(stepper->decreaseButton(), Qt::Key_Home);
    QCOMPARE(reports.last(), 1);
    QVERIFY(stepper->increaseButton()->hasFocus());
    QTest::keyClick(stepper->increaseButton(), Qt::Key_End);
    QCOMPARE(reports.last(), 60);
}

// The eye of a password field is reached by Tab and flips with Space.
void KitKeyboardTest::showPasswordButtonTakesTheFocus()
{
    ThemedWindow w;
    auto* field = w.add(new QLineEdit);
    field->setAccessibleName(QStringLiteral("Password"));
    QAction* reveal = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    reveal->setText(QStringLiteral("Show password"));
    int flips = 0;
    connect(reveal, &QAction::triggered, this, [&flips] { ++flips; });
    makeFieldActionFocusable(reveal);
    QVERIFY(w.show());
    field->setFocus(Qt::OtherFocusReason);
    QToolButton* button = actionButton(field, reveal);
    QVERIFY(tabTo(button, 1));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(flips, 2);
    QCOMPARE(unreachableControls(w.window.get()), QStringList());
}

// The check names each widget a user can click but not reach or hear, and only those.
void KitKeyboardTest::checkFindsClickableControlsOutOfReach()
{
    ThemedWindow w;
    auto* pressOnly = w.add(new PressOnly);
    pressOnly->setObjectName(QStringLiteral("pressOnly"));
    auto* pointing = w.add(new QWidget);
    pointing->setObjectName(QStringLiteral("pointing"));
    pointing->setFixedSize(40, 20);
    pointing->setCursor(Qt::PointingHandCursor);
    pointing->setFocusPolicy(Qt::StrongFocus);
    auto* bare = w.add(new BareButton);
    bare->setObjectName(QStringLiteral("bare"));
    auto* field = w.add(new QLineEdit);
    field->setAccessibleName(QStringLiteral("Search"));
    markDecorative(field->addAction(QIcon(), QLineEdit::LeadingPosition));
    QAction* eye = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setText(QStringLiteral("Show password"));
    // Controls that are reachable, and ones a user cannot click now; a painted part of a row
    // the keyboard reaches is reached with it.
    w.add(new KitButton(QStringLiteral("Fine"), ButtonKind::filled));
    auto* row = w.add(new detail::Pressable(QAccessible::ListItem));
    row->setAccessibleName(QStringLiteral("general"));
    row->setFixedSize(80, 24);
    auto* part = new PressOnly;
    part->setParent(row);
    auto* pressable = w.add(new detail::Pressable(QAccessible::Link));
    pressable->setAccessibleName(QStringLiteral("Link"));
    auto* hidden = w.add(new PressOnly);
    auto* disabled = w.add(new BareButton);
    disabled->setEnabled(false);
    QVERIFY(w.show());
    hidden->hide();
    const QStringList found = unreachableControls(w.window.get());
    // Who, and why.
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("#pressOnly "), QStringLiteral(": takes no keyboard focus, has no interactive role")},
        {QStringLiteral("#pointing "), QStringLiteral(": has no interactive role")},
        {QStringLiteral("#bare "), QStringLiteral(": takes no keyboard focus")},
        {QStringLiteral("QLineEditIconButton"), QStringLiteral(": takes no keyboard focus")},
    };
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(found.at(i).contains(expected.at(i).first) && found.at(i).endsWith(expected.at(i).second), qPrintable(found.at(i)));
    }
    makeFieldActionFocusable(eye);
    pressOnly->hide();
    pointing->hide();
    bare->setFocusPolicy(Qt::TabFocus);
    // Reached now, but a press by Return would go past it; finding that presses nothing.
    int clicks = 0;
    connect(bare, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
    const QStringList deaf = unreachableControls(w.window.get());
    QCOMPARE(deaf.size(), 1);
    QVERIFY2(deaf.first().contains(QStringLiteral("#bare ")) && deaf.first().endsWith(QStringLiteral(": ignores Return")),
             qPrintable(deaf.first()));
    detail::clickOnReturn(bare);
    QCOMPARE(unreachableControls(w.window.get()), QStringList());
    QCOMPARE(clicks, 0);
}

// What the base tells a screen reader: a checkable push button is a toggle, pressed while on;
// a radio button says whether it is the one chosen; a press flips neither unless asked to.
void KitKeyboardTest::baseAnnouncesRoleAndState_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("toggle button") << int(QAccessible::PushButton) << false;
    QTest::newRow("radio button") << int(QAccessible::RadioButton) << false;
    QTest::newRow("chip the press flips") << int(QAccessible::PushButton) << true;
}

void KitKeyboardTest::baseAnnouncesRoleAndState()
{
    QFETCH(int, role);
    QFETCH(bool, toggles);
    ThemedWindow w;
    QLineEdit* start = startField(w);
    auto* button = w.add(new GlyphOnly);
    button->setAccessibleRole(QAccessible::Role(role));
    button->setCheckable(true);
    button->setTogglesOnPress(toggles);
    QVERIFY(showFrom(w, start));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Glyph"));
    QVERIFY(iface->state().checkable);
    QVERIFY(!iface->state().checked);
    button->setChecked(true);
    QVERIFY(iface->state().checked);
    QCOMPARE(bool(iface->state().pressed), role == QAccessible::PushButton);
    QVERIFY(tabTo(button));
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(button->isChecked(), !toggles);
}

QTEST_MAIN(KitKeyboardTest)
#include "tst_kit_keyboard.moc"
