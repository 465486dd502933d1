/*
 * Drives the desktop form controls with clicks, keys, hover events and accessibility calls, and
 * compares what they report, show and paint. The controls are controlled: input calls the callback
 * with a proposed value, and the control keeps its own value until the owner calls setValue, so
 * many checks look at both the report and the unchanged state. Slots ending in _data fill the rows
 * for the slot of the same name. Most tests put their controls in a ThemedWindow and show it
 * before sending input, and use the QTRY macros where the result arrives through the event loop.
 */
#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/number_stepper.h"
#include "shared/widgets/segmented_control.h"
#include "shared/widgets/select_menu.h"
#include "core/a11y_check.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/focus_ring.h"
#include "widget_test_support.h"

// Lets std::optional<int> serve as the type of a data column and of QFETCH. The macro has to stand
// at global scope, ahead of the tests that use the type.
Q_DECLARE_METATYPE(std::optional<int>)

using namespace ostrim;
using namespace ostrim::test;

class DesktopControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toggleReportsNegationWithoutChangingItself_data();
    void toggleReportsNegationWithoutChangingItself();
    void checkboxClickOnLabelToggles();
    void focusRingOnlyForKeyboardFocus_data();
    void focusRingOnlyForKeyboardFocus();
    void toggleKnobFollowsMotionSetting_data();
    void toggleKnobFollowsMotionSetting();
    void togglePaintsFromAttachedPalette_data();
    void togglePaintsFromAttachedPalette();

    void selectShowsSelectedLabelOrPlaceholder_data();
    void selectShowsSelectedLabelOrPlaceholder();
    void selectWithoutOptionsOpensNothing();
    void selectReportsChosenEntryEvenWhenSelected();
    void selectFieldClickClosesOpenList();
    void selectMenuKeepsAmpersandsLiteral();

    void sliderLabel_data();
    void sliderLabel();
    void sliderThumbClampsButReportsMoves();

    void stepperBounds_data();
    void stepperBounds();
    void stepperShowsValueWithUnit();

    void segmentClickReportsValueAlsoWhenSelected();
    void segmentSelectionIsInstantUnderReducedMotion();
    void hoverFollowsPointerAndMotion_data();
    void hoverFollowsPointerAndMotion();

    void switchesAnnounceLabelAndState();
    void selectAnnouncesShownTextAndRowLabel();
    void sliderAnnouncesValueInItsOwnRange_data();
    void sliderAnnouncesValueInItsOwnRange();
    void stepperAnnouncesValueRangeAndButtons();
    void checkFindsEveryUnnamedControl();
    void rowsAndGlyphsAnnounceWhatTheyAre();
};

void DesktopControlsTest::toggleReportsNegationWithoutChangingItself_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<int>("key"); // 0: a mouse click
    QTest::newRow("click on") << true << 0;
    QTest::newRow("click off") << false << 0;
    QTest::newRow("return") << false << int(Qt::Key_Return);
    QTest::newRow("keypad enter") << true << int(Qt::Key_Enter);
    QTest::newRow("space on") << true << int(Qt::Key_Space);
    QTest::newRow("space off") << false << int(Qt::Key_Space);
}

// Sends the same input to a toggle and a checkbox. Both callbacks append to one list, so the last
// comparison also proves that each input was reported exactly once.
void DesktopControlsTest::toggleReportsNegationWithoutChangingItself()
{
    QFETCH(bool, value);
    QFETCH(int, key);
    ThemedWindow w;
    QList<bool> reported;
    auto* toggle = w.add(new DesktopToggle(value, [&](bool v) { reported << v; }));
    auto* box = w.add(new DesktopCheckbox(value, [&](bool v) { reported << v; }, QStringLiteral("Label")));
    QVERIFY(w.show());
    // The casts give the initializer list a single element type; two different derived pointer
    // types could not be deduced.
    for (detail::ToggleButton* b : {static_cast<detail::ToggleButton*>(toggle), static_cast<detail::ToggleButton*>(box)}) {
        b->setFocus(Qt::TabFocusReason);
        if (key == 0) {
            // Three pixels from the right edge, which on the checkbox is far from the box at the
            // left, so the whole width has to react.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 3, b->height() / 2));
        } else {
            // A real keypad Enter arrives with the keypad modifier, so the test sends it as well.
            QTest::keyClick(b, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(b->value(), value); // controlled: the owner decides
        // The checked state has to stay in step with the value and not flip with the click.
        QCOMPARE(b->isChecked(), value);
    }
    QCOMPARE(reported, QList<bool>({!value, !value}));
}

void DesktopControlsTest::checkboxClickOnLabelToggles()
{
    ThemedWindow w;
    int calls = 0;
    // The sum tells the direction as well as the count: one report of true gives 1, two give 2,
    // and a report of false adds 100.
    auto* box = w.add(new DesktopCheckbox(false, [&](bool v) { calls += v ? 1 : 100; }, QStringLiteral("Show previews")));
    QVERIFY(w.show());
    // A width above 60 shows that the label takes up room, so the click 5 pixels from the right
    // edge lands on the label and not on the box.
    QVERIFY(box->width() > 60);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, 14));
    QCOMPARE(calls, 1);
    QCOMPARE(box->accessibleName(), QStringLiteral("Show previews"));
}

void DesktopControlsTest::focusRingOnlyForKeyboardFocus_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("ring");
    QTest::newRow("tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("backtab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("mouse") << int(Qt::MouseFocusReason) << false;
    QTest::newRow("other") << int(Qt::OtherFocusReason) << false;
}

void DesktopControlsTest::focusRingOnlyForKeyboardFocus()
{
    QFETCH(int, reason);
    QFETCH(bool, ring);
    ThemedWindow w;
    auto* toggle = w.add(new DesktopToggle(false, [](bool) {}));
    auto* box = w.add(new DesktopCheckbox(false, [](bool) {}, QStringLiteral("x")));
    QVERIFY(w.show());
    for (detail::ToggleButton* b : {static_cast<detail::ToggleButton*>(toggle), static_cast<detail::ToggleButton*>(box)}) {
        // Setting focus on a widget that already has it sends no new focus event, and the reason
        // under test would never arrive. Clearing first makes the next setFocus a real change.
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        b->setFocus(Qt::FocusReason(reason));
        // Focus depends on the window becoming active, which may take a few turns of the event
        // loop.
        QTRY_VERIFY(b->hasFocus());
        QCOMPARE(b->showsFocusRing(), ring);
        // The ring is drawn in the focus mark's colour (the focus ring's, opaque) just outside
        // the track or box.
        const QPoint edge = b == toggle ? QPoint(18, 4) : QPoint(1, 14);
        const HalvoColors& c = HalvoColors::dark();
        const QColor seen = pixelAt(b, edge);
        // Compared with ring rather than merely verified, so the mouse and other rows also demand
        // that the focus colour is absent at this point.
        QVERIFY2(near(seen, detail::focusMarkColor(c), 12) == ring, qPrintable(seen.name(QColor::HexArgb)));
    }
    // In the tab rows the checkbox, last in the loop, still shows its ring here; moving the focus
    // away has to take it off.
    toggle->setFocus(Qt::TabFocusReason);
    QVERIFY(!box->showsFocusRing());
}

void DesktopControlsTest::toggleKnobFollowsMotionSetting_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("reduced motion: instant") << true;
    QTest::newRow("standard motion: eased") << false;
}

void DesktopControlsTest::toggleKnobFollowsMotionSetting()
{
    QFETCH(bool, reduced);
    // Set before the toggle is built, so the motion setting is already in force when its value
    // changes.
    ReducedMotion motion(reduced);
    ThemedWindow w;
    auto* toggle = w.add(new DesktopToggle(false, [](bool) {}));
    QVERIFY(w.show());
    const qreal off = toggle->knobX();
    toggle->setValue(true);
    // The knob's x at rest when the toggle is on.
    const qreal right = 18;
    if (reduced) {
        QCOMPARE(toggle->knobX(), right);
    } else {
        // Read straight after setValue, before the event loop runs, so an eased knob cannot have
        // arrived yet; the next line then waits for it to get there.
        QVERIFY(toggle->knobX() < right);
        QTRY_COMPARE(toggle->knobX(), right);
    }
    // Without this, a knob that stood at 18 all along would pass the reduced motion row.
    QVERIFY(off < right);
}

void DesktopControlsTest::togglePaintsFromAttachedPalette_data()
{
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
}

void DesktopControlsTest::togglePaintsFromAttachedPalette()
{
    QFETCH(bool, light);
    // With motion reduced, the sampled pixels belong to the resting state and not to a frame of an
    // animation.
    ReducedMotion motion;
    const HalvoColors& colors = light ? HalvoColors::light() : HalvoColors::dark();
    // The window starts dark in both rows, so the light row passes only if widgets that already
    // exist take up the palette attached later.
    ThemedWindow w(HalvoColors::dark());
    auto* on = w.add(new DesktopToggle(true, [](bool) {}));
    auto* off = w.add(new DesktopToggle(false, [](bool) {}));
    QVERIFY(w.show());
    // Attaching another palette later repaints with it.
    AppTheme::attach(w.window.get(), colors);
    // The knob rests at the right when on and at the left when off. The points at x 9 and 27
    // therefore hit the track, and those at x 25 and 11 hit the knob.
    QVERIFY(near(pixelAt(on, QPoint(9, 14)), colors.accent));
    QVERIFY(near(pixelAt(on, QPoint(25, 14)), colors.onAccent));
    QVERIFY(near(pixelAt(off, QPoint(27, 14)), colors.surfaceHigh));
    QVERIFY(near(pixelAt(off, QPoint(11, 14)), colors.textMuted));
}

void DesktopControlsTest::selectShowsSelectedLabelOrPlaceholder_data()
{
    QTest::addColumn<std::optional<int>>("value");
    QTest::addColumn<QString>("shown");
    // Index of the entry the open list marks, or -1 for none. The test also reads a negative index
    // as "the placeholder is shown".
    QTest::addColumn<int>("marked");
    QTest::newRow("matching") << std::optional<int>(2) << "Two" << 1;
    // The value 1 occurs at index 0 ("One") and index 2 ("Again"); the first match wins.
    QTest::newRow("first of equal values") << std::optional<int>(1) << "One" << 0;
    QTest::newRow("no match") << std::optional<int>(9) << "Pick one" << -1;
    QTest::newRow("no value") << std::optional<int>() << "Pick one" << -1;
}

void DesktopControlsTest::selectShowsSelectedLabelOrPlaceholder()
{
    QFETCH(std::optional<int>, value);
    QFETCH(QString, shown);
    QFETCH(int, marked);
    ThemedWindow w;
    auto* select = w.add(new DesktopSelect<int>({{1, "One"}, {2, "Two"}, {1, "Again"}}, value, [](const int&) {},
                                                std::nullopt, "Pick one"));
    QVERIFY(w.show());
    QCOMPARE(select->shownText(), shown);
    QCOMPARE(select->showsPlaceholder(), marked < 0);
    QCOMPARE(select->text(), shown); // the accessible text
    // The marked entry can be read only from an open list, so the test clicks the field first.
    QTest::mouseClick(select, Qt::LeftButton);
    auto* menu = qobject_cast<detail::SelectMenu*>(select->optionMenu());
    QVERIFY(menu);
    QCOMPARE(menu->selectedIndex(), marked);
    // Entries with equal values are all listed, not merged.
    QCOMPARE(menu->actions().size(), 3);
    // An open popup catches mouse input, so it is closed before the next row starts.
    menu->close();
}

void DesktopControlsTest::selectWithoutOptionsOpensNothing()
{
    ThemedWindow w;
    // A value is set but there is no entry to match it, so the field has to fall back to the
    // placeholder and disable itself.
    auto* select = w.add(new DesktopSelect<QString>({}, QString("a"), [](const QString&) {}, 140.0, "None yet"));
    QVERIFY(w.show());
    QVERIFY(!select->isEnabled());
    QCOMPARE(select->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(select->width(), 140);
    QTest::mouseClick(select, Qt::LeftButton);
    QVERIFY(!select->optionMenu());
    // Placeholder and chevron in muted type.
    const QImage image = select->grab().toImage();
    // The scan collects over the pixels of rows 6 to 21: a single pixel near the muted colour is
    // enough for the first flag, and a single one near the primary colour fails the test.
    bool mutedInk = false;
    bool primaryInk = false;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 6; y < 22; ++y) {
            const QColor c = image.pixelColor(x, y);
            mutedInk |= near(c, HalvoColors::dark().textMuted, 3);
            primaryInk |= near(c, HalvoColors::dark().textPrimary, 3);
        }
    }
    QVERIFY(mutedInk);
    QVERIFY(!primaryInk);
}

void DesktopControlsTest::selectReportsChosenEntryEvenWhenSelected()
{
    ThemedWindow w;
    QStringList reported;
    auto* select = w.add(new DesktopSelect<QString>({{"a", "Alpha"}, {"b", "Beta"}}, QString("b"),
                                                    [&](const QString& v) { reported << v; }));
    QVERIFY(w.show());
    QTest::mouseClick(select, Qt::LeftButton);
    QMenu* menu = select->optionMenu();
    QVERIFY(menu);
    // Picks "Beta", the entry already selected, and confirms it with the keyboard. The owner is
    // told even though nothing would change.
    menu->setActiveAction(menu->actions().at(1));
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(reported, QStringList({"b"}));
    // The list goes away through the event loop, so the test waits before it opens the next one.
    QTRY_VERIFY(!select->optionMenu());
    QCOMPARE(select->shownText(), QStringLiteral("Beta"));
    QTest::mouseClick(select, Qt::LeftButton);
    QTRY_VERIFY(select->optionMenu());
    // Triggers "Alpha" directly, without the keyboard. The list of reports grows to b, a, one
    // report for each choice.
    select->optionMenu()->actions().at(0)->trigger();
    QCOMPARE(reported, QStringList({"b", "a"}));
}

void DesktopControlsTest::selectFieldClickClosesOpenList()
{
    ThemedWindow w;
    auto* select = w.add(new DesktopSelect<int>({{1, "One"}}, 1, [](const int&) {}));
    QVERIFY(w.show());
    QTest::mouseClick(select, Qt::LeftButton);
    QMenu* menu = select->optionMenu();
    QVERIFY(menu);
    // The list has to be on screen before the click. The click is sent to the window handle and
    // not to the field, because only that way does Qt route it to the open popup first.
    QTRY_VERIFY(menu->isVisible());
    // While the list is open the press reaches the list first; it closes the list and is
    // then replayed on the field, which must not open it again.
    QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, select->mapTo(w.window.get(), QPoint(5, 5)));
    QTRY_VERIFY(!select->optionMenu());
    QTest::qWait(50); // a reopened list would show by now
    QVERIFY(!select->optionMenu());
}

void DesktopControlsTest::selectMenuKeepsAmpersandsLiteral()
{
    ThemedWindow w;
    auto* select = w.add(new DesktopSelect<int>({{1, "Tom & Jerry"}}, 1, [](const int&) {}));
    QVERIFY(w.show());
    QTest::mouseClick(select, Qt::LeftButton);
    QVERIFY(select->optionMenu());
    // Qt reads a single & in a menu or button text as the mark of a shortcut letter, so both hold
    // it doubled. shownText returns the label as the caller gave it.
    QCOMPARE(select->optionMenu()->actions().at(0)->text(), QStringLiteral("Tom && Jerry"));
    QCOMPARE(select->text(), QStringLiteral("Tom && Jerry"));
    QCOMPARE(select->shownText(), QStringLiteral("Tom & Jerry"));
    select->optionMenu()->close();
}

void DesktopControlsTest::sliderLabel_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("builder");
    QTest::addColumn<QString>("label");
    // Percent applies to the value itself and not to its place in the range: 0.75 between 0.5 and
    // 1 reads 75%, although the thumb stands halfway.
    QTest::newRow("fraction range as percent") << 0.5 << 1.0 << 0.75 << false << "75%";
    QTest::newRow("unit range as percent") << 0.0 << 1.0 << 0.333 << false << "33%";
    QTest::newRow("whole numbers") << 200.0 << 800.0 << 437.6 << false << "438";
    // Only the thumb is held within the range; the label keeps the caller's number, here 900 with
    // a maximum of 800.
    QTest::newRow("unclamped above") << 200.0 << 800.0 << 900.0 << false << "900";
    // A range that starts below 0 is shown in whole numbers even though it ends at 1, and 0.5
    // rounds up to 1.
    QTest::newRow("negative minimum is no percent") << -1.0 << 1.0 << 0.5 << false << "1";
    QTest::newRow("builder wins") << 200.0 << 800.0 << 400.0 << true << "400 ms";
}

void DesktopControlsTest::sliderLabel()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(bool, builder);
    QFETCH(QString, label);
    // Stays empty when the row wants no builder, which leaves the slider to its own format.
    std::function<QString(double)> build;
    if (builder) {
        build = [](double v) { return QStringLiteral("%1 ms").arg(v); };
    }
    DesktopSlider slider(value, min, max, std::nullopt, [](double) {}, 160, build);
    QCOMPARE(slider.labelText(), label);
    // The requested width of 160 plus 8 and 40 gives 208 for every row, so the size does not
    // depend on the length of the label.
    QCOMPARE(slider.size(), QSize(160 + 8 + 40, 28));
}

void DesktopControlsTest::sliderThumbClampsButReportsMoves()
{
    ThemedWindow w;
    QList<double> reported;
    DesktopSlider* slider = nullptr;
    // Four divisions between 0 and 1 make steps of 0.25, and the thumb counts in steps. The value
    // 1.4 lies above the range: the thumb stops at its last step while the label says 140%.
    slider = w.add(new DesktopSlider(1.4, 0, 1, 4, [&](double v) { reported << v; }));
    QVERIFY(w.show());
    detail::KitSlider* s = slider->slider();
    QCOMPARE(s->sliderPosition(), s->maximum()); // the nearer end
    QCOMPARE(slider->labelText(), QStringLiteral("140%"));

    slider->setValue(0.5);
    s->setFocus(Qt::TabFocusReason);
    // One step right of 0.5 proposes 0.75. The thumb stays at step 2 until the owner sets the new
    // value, then moves to step 3.
    QTest::keyClick(s, Qt::Key_Right);
    QCOMPARE(reported, QList<double>({0.75}));
    QCOMPARE(s->sliderPosition(), 2); // still the caller's value
    slider->setValue(0.75);
    QCOMPARE(s->sliderPosition(), 3);

    // A press on the track proposes the step under the pointer.
    reported.clear();
    // xForStep gives the place of step 1, so the press has to propose 1 × 0.25 = 0.25.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(int(s->xForStep(1)), 14));
    QCOMPARE(reported, QList<double>({0.25}));
}

void DesktopControlsTest::stepperBounds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("minusEnabled");
    QTest::addColumn<bool>("plusEnabled");
    QTest::addColumn<int>("minusReports");
    QTest::addColumn<int>("plusReports");
    // A 0 in a report column stands beside a disabled button; the test leaves that number out of
    // what it expects.
    QTest::newRow("at minimum") << 1 << false << true << 0 << 2;
    QTest::newRow("at maximum") << 60 << true << false << 59 << 0;
    QTest::newRow("inside") << 30 << true << true << 29 << 31;
    // Below the minimum only plus works, and it steps from the value held: 0 + 1 = 1, which is
    // already within the bounds.
    QTest::newRow("below the bounds") << 0 << false << true << 0 << 1;
    // Minus would give 74, still above the maximum, so the proposal is clamped to 60.
    QTest::newRow("above the bounds") << 75 << true << false << 60 << 0;
}

void DesktopControlsTest::stepperBounds()
{
    QFETCH(int, value);
    QFETCH(bool, minusEnabled);
    QFETCH(bool, plusEnabled);
    QFETCH(int, minusReports);
    QFETCH(int, plusReports);
    ThemedWindow w;
    QList<int> reported;
    auto* stepper = w.add(new NumberStepper(value, 1, 60, 1, [&](int v) { reported << v; }, "min"));
    QVERIFY(w.show());
    QCOMPARE(stepper->decreaseButton()->isEnabled(), minusEnabled);
    QCOMPARE(stepper->increaseButton()->isEnabled(), plusEnabled);
    QCOMPARE(stepper->decreaseButton()->cursor().shape(), minusEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Both buttons are clicked even when disabled, and a disabled one has to stay silent. With 30
    // the reports are 29 and 31, not 29 and 30, because the first click leaves the held value
    // alone.
    QTest::mouseClick(stepper->decreaseButton(), Qt::LeftButton);
    QTest::mouseClick(stepper->increaseButton(), Qt::LeftButton);
    QList<int> expected;
    if (minusEnabled) {
        expected << minusReports;
    }
    if (plusEnabled) {
        expected << plusReports;
    }
    QCOMPARE(reported, expected);
    QCOMPARE(stepper->value(), value);
}

void DesktopControlsTest::stepperShowsValueWithUnit()
{
    // No window is needed here: texts and sizes have to be right as soon as the stepper is built.
    NumberStepper stepper(2, 1, 60, 1, [](int) {}, "min");
    QCOMPARE(stepper.valueText(), QStringLiteral("2 min"));
    QCOMPARE(stepper.height(), 28);
    QCOMPARE(stepper.decreaseButton()->accessibleName(), QStringLiteral("Decrease"));
    QCOMPARE(stepper.increaseButton()->accessibleName(), QStringLiteral("Increase"));
    // Without a unit the text is the bare number, with no space left behind it.
    NumberStepper bare(7, 1, 60, 1, [](int) {});
    QCOMPARE(bare.valueText(), QStringLiteral("7"));
    // At least 48 wide between the two dividers.
    QCOMPARE(bare.width(), 28 + 1 + 48 + 1 + 28);
}

void DesktopControlsTest::segmentClickReportsValueAlsoWhenSelected()
{
    ThemedWindow w;
    QStringList reported;
    auto* control = w.add(new SegmentedControl<QString>(
        {{"low", "Low", std::nullopt}, {"high", "High", QColor(Qt::red)}}, QString("low"),
        [&](const QString& v) { reported << v; }));
    QVERIFY(w.show());
    const QList<detail::Segment*> segments = control->segments();
    QCOMPARE(segments.size(), 2);
    QVERIFY(segments.at(0)->isSelected());
    QVERIFY(segments.at(0)->isChecked());
    QVERIFY(!segments.at(1)->isSelected());
    QCOMPARE(control->height(), 28);
    // The dot makes room for itself.
    QVERIFY(segments.at(1)->width() > segments.at(0)->width());
    // The first segment is already selected, yet its click is reported like that of the other one.
    QTest::mouseClick(segments.at(0), Qt::LeftButton);
    QTest::mouseClick(segments.at(1), Qt::LeftButton);
    QCOMPARE(reported, QStringList({"low", "high"}));
    QVERIFY(segments.at(0)->isSelected()); // until the owner rebuilds it
    // The owner's answer moves the selection, and the former segment has to let go of it.
    control->setValue("high");
    QVERIFY(segments.at(1)->isSelected());
    QVERIFY(!segments.at(0)->isSelected());
}

void DesktopControlsTest::segmentSelectionIsInstantUnderReducedMotion()
{
    // Reduced motion has to be in force before setValue, since both segments are read right after
    // it with no wait: the new one must be at 1 and the old one at 0.
    ReducedMotion motion;
    ThemedWindow w;
    auto* control = w.add(new SegmentedControl<int>({{1, "A", {}}, {2, "B", {}}}, 1, [](const int&) {}));
    QVERIFY(w.show());
    control->setValue(2);
    QCOMPARE(control->segments().at(1)->selectedProgress(), 1.0);
    QCOMPARE(control->segments().at(0)->selectedProgress(), 0.0);
}

void DesktopControlsTest::hoverFollowsPointerAndMotion_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("reduced motion") << true;
    QTest::newRow("standard motion") << false;
}

void DesktopControlsTest::hoverFollowsPointerAndMotion()
{
    QFETCH(bool, reduced);
    ReducedMotion motion(reduced);
    ThemedWindow w;
    auto* toggle = w.add(new DesktopToggle(false, [](bool) {}));
    auto* select = w.add(new DesktopSelect<int>({{1, "One"}}, 1, [](const int&) {}));
    auto* stepper = w.add(new NumberStepper(5, 1, 60, 1, [](int) {}));
    auto* segments = w.add(new SegmentedControl<int>({{1, "A", {}}}, 1, [](const int&) {}));
    QVERIFY(w.show());
    detail::StepButton* step = stepper->increaseButton();
    detail::Segment* segment = segments->segments().at(0);
    for (QWidget* target : {static_cast<QWidget*>(toggle), static_cast<QWidget*>(select), static_cast<QWidget*>(step),
                            static_cast<QWidget*>(segment)}) {
        // The enter event is sent straight to each widget, so the result does not depend on where
        // the real pointer is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(target, &enter);
    }
    QVERIFY(toggle->isHovered() && select->isHovered() && step->isHovered() && segment->isHovered());
    if (reduced) {
        QCOMPARE(step->hoverProgress(), 1.0);
        QCOMPARE(segment->hoverProgress(), 1.0);
    } else {
        // In standard motion the hover flag is set at once while the progress still eases towards
        // 1.
        QVERIFY(step->hoverProgress() < 1.0);
        QTRY_COMPARE(segment->hoverProgress(), 1.0);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(step, &leave);
    QVERIFY(!step->isHovered());
    // The flag drops with the leave event, but the progress may need time to fall. Waiting for 0
    // suits both motion settings.
    QTRY_COMPARE(step->hoverProgress(), 0.0);
}

// The switch has no label of its own: the row it stands in names it. Both report their
// state from the value the owner holds.
void DesktopControlsTest::switchesAnnounceLabelAndState()
{
    auto* toggle = new DesktopToggle(false, {});
    setControlLabel(toggle, QStringLiteral("Show link previews"));
    auto* box = new DesktopCheckbox(true, {}, QStringLiteral("Play sounds"));
    // A row label never replaces the label the control shows.
    setControlLabel(box, QStringLiteral("Sounds row"));
    ThemedWindow w;
    w.add(toggle);
    w.add(box);
    QVERIFY(w.show());
    QAccessibleInterface* t = QAccessible::queryAccessibleInterface(toggle);
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(t->text(QAccessible::Name), QStringLiteral("Show link previews"));
    QCOMPARE(b->text(QAccessible::Name), QStringLiteral("Play sounds"));
    QCOMPARE(t->role(), QAccessible::CheckBox);
    QVERIFY(t->state().checkable && !t->state().checked);
    QVERIFY(b->state().checked);
    // The same interface objects are asked again after the change, so they have to read the
    // control's current value and not a copy from when they were made.
    toggle->setValue(true);
    box->setValue(false);
    QVERIFY(t->state().checked);
    QVERIFY(!b->state().checked);
}

void DesktopControlsTest::selectAnnouncesShownTextAndRowLabel()
{
    auto* select = new DesktopSelect<QString>({{"dark", "Dark"}, {"light", "Light"}}, QString("dark"), {});
    // With a row label, the label becomes the accessible name and the shown text moves to the
    // accessible value.
    setControlLabel(select, QStringLiteral("Theme"));
    auto* empty = new DesktopSelect<QString>({}, std::nullopt, {}, 140.0, QStringLiteral("No devices"));
    ThemedWindow w;
    w.add(select);
    w.add(empty);
    QVERIFY(w.show());
    QAccessibleInterface* s = QAccessible::queryAccessibleInterface(select);
    QCOMPARE(s->text(QAccessible::Name), QStringLiteral("Theme"));
    QCOMPARE(s->text(QAccessible::Value), QStringLiteral("Dark"));
    select->setValue(QStringLiteral("light"));
    QCOMPARE(s->text(QAccessible::Value), QStringLiteral("Light"));
    QAccessibleInterface* e = QAccessible::queryAccessibleInterface(empty);
    // This field got no row label, so its placeholder serves as the name.
    QCOMPARE(e->text(QAccessible::Name), QStringLiteral("No devices"));
    QVERIFY(e->state().disabled);
}

void DesktopControlsTest::sliderAnnouncesValueInItsOwnRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<std::optional<int>>("divisions");
    QTest::addColumn<double>("reported");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stepSize");
    // Without divisions the slider moves freely, which it reports as a step size of 0.
    QTest::newRow("fraction") << 0.8 << 0.0 << 1.0 << std::optional<int>() << 0.8 << "80%" << 0.0;
    // Six divisions between 200 and 800 make a step of (800 - 200) / 6 = 100.
    QTest::newRow("divided") << 600.0 << 200.0 << 800.0 << std::optional<int>(6) << 600.0 << "600" << 100.0;
    // The position stays within the range; the text shows what the caller holds.
    QTest::newRow("above its range") << 1.3 << 0.5 << 1.0 << std::optional<int>() << 1.0 << "130%" << 0.0;
}

void DesktopControlsTest::sliderAnnouncesValueInItsOwnRange()
{
    QFETCH(double, value);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(std::optional<int>, divisions);
    QList<double> reports;
    auto* slider = new DesktopSlider(value, min, max, divisions, [&reports](double v) { reports << v; });
    setControlLabel(slider, QStringLiteral("Input volume"));
    ThemedWindow w;
    w.add(slider);
    QVERIFY(w.show());
    // The label is set on the outer widget, but assistive tools meet the inner slider, so the name
    // has to be passed on to it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(slider->slider());
    QCOMPARE(a->role(), QAccessible::Slider);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Input volume"));
    // QTEST compares with the named column of the current row, which saves fetching it first.
    QTEST(a->text(QAccessible::Value), "text");
    QAccessibleValueInterface* v = a->valueInterface();
    QVERIFY(v);
    QTEST(v->currentValue().toDouble(), "reported");
    QCOMPARE(v->minimumValue().toDouble(), min);
    QCOMPARE(v->maximumValue().toDouble(), max);
    QTEST(v->minimumStepSize().toDouble(), "stepSize");
    // Set by an assistive tool: proposed to the owner like a drag, snapped, and not shown yet.
    v->setCurrentValue(min);
    QCOMPARE(reports, QList<double>{min});
    // The owner never answered with setValue, so the value announced is the same as before the
    // proposal.
    QTEST(v->currentValue().toDouble(), "reported");
}

void DesktopControlsTest::stepperAnnouncesValueRangeAndButtons()
{
    QList<int> reports;
    auto* stepper = new NumberStepper(1, 1, 60, 1, [&reports](int v) { reports << v; }, QStringLiteral("min"));
    setControlLabel(stepper, QStringLiteral("Grouping window"));
    ThemedWindow w;
    w.add(stepper);
    QVERIFY(w.show());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stepper);
    QCOMPARE(a->role(), QAccessible::SpinBox);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Grouping window"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("1 min"));
    QAccessibleValueInterface* v = a->valueInterface();
    QVERIFY(v);
    QCOMPARE(v->currentValue().toInt(), 1);
    QCOMPARE(v->minimumValue().toInt(), 1);
    QCOMPARE(v->maximumValue().toInt(), 60);
    QCOMPARE(v->minimumStepSize().toInt(), 1);
    // The request for 99 is clamped to the maximum, so the owner is offered 60.
    v->setCurrentValue(99);
    QCOMPARE(reports, QList<int>{60});
    QAccessibleInterface* minus = QAccessible::queryAccessibleInterface(stepper->decreaseButton());
    QAccessibleInterface* plus = QAccessible::queryAccessibleInterface(stepper->increaseButton());
    // Assistive tools reach the two buttons through the stepper, so both have to be found among
    // its children.
    QCOMPARE(a->indexOfChild(minus) >= 0 && a->indexOfChild(plus) >= 0, true);
    QCOMPARE(minus->text(QAccessible::Name), QStringLiteral("Decrease"));
    QCOMPARE(plus->text(QAccessible::Name), QStringLiteral("Increase"));
    // The stepper still holds 1, its minimum, because the owner did not take up the 60 proposed
    // above; decrease therefore stays disabled.
    QVERIFY(minus->state().disabled);
    QVERIFY(!plus->state().disabled);
}

// The shared check itself: it must name what lacks a name, hidden controls aside.
void DesktopControlsTest::checkFindsEveryUnnamedControl()
{
    auto* toggle = new DesktopToggle(false, {});
    auto* slider = new DesktopSlider(0.5, 0, 1, std::nullopt, {});
    auto* stepper = new NumberStepper(5, 1, 60, 1, {}, QStringLiteral("min"));
    auto* hidden = new DesktopToggle(false, {});
    auto* box = new DesktopCheckbox(false, {}, QStringLiteral("Play sounds"));
    ThemedWindow w;
    for (QWidget* c : {static_cast<QWidget*>(toggle), static_cast<QWidget*>(slider), static_cast<QWidget*>(stepper),
                       static_cast<QWidget*>(hidden), static_cast<QWidget*>(box)}) {
        w.add(c);
    }
    QVERIFY(w.show());
    hidden->hide();
    const QStringList unnamed = unnamedControls(w.window.get());
    // Five controls were added, but the hidden toggle is passed over and the checkbox is named by
    // its own label. That leaves three, listed in the order they were added.
    QCOMPARE(unnamed.size(), 3);
    QVERIFY(unnamed.at(0).startsWith(QStringLiteral("ostrim::DesktopToggle")));
    // The slider is listed by its inner widget, the one that takes the input. Labelling the outer
    // DesktopSlider below still has to clear this entry.
    QVERIFY(unnamed.at(1).startsWith(QStringLiteral("ostrim::detail::KitSlider")));
    QVERIFY(unnamed.at(2).startsWith(QStringLiteral("ostrim::NumberStepper")));
    setControlLabel(toggle, QStringLiteral("A"));
    setControlLabel(slider, QStringLiteral("B"));
    setControlLabel(stepper, QStringLiteral("C"));
    QCOMPARE(unnamedControls(w.window.get()), QStringList());
}

// A list's row widget is a list item by its name; a field's decorative glyph is a picture,
// while the field's other buttons stay buttons.
void DesktopControlsTest::rowsAndGlyphsAnnounceWhatTheyAre()
{
    auto* row = new QWidget;
    markAsListRow(row);
    row->setAccessibleName(QStringLiteral("general"));
    // A plain QWidget has no size hint, so it is given a size of its own to take up room in the
    // window.
    row->setFixedSize(100, 20);
    auto* field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Search"));
    markDecorative(field->addAction(QIcon(), QLineEdit::LeadingPosition));
    // This action gets neither a text nor the decorative mark, so its button counts as a control
    // without a name.
    QAction* action = field->addAction(QIcon(), QLineEdit::TrailingPosition);
    ThemedWindow w;
    w.add(row);
    w.add(field);
    QVERIFY(w.show());
    QAccessibleInterface* r = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(r->role(), QAccessible::ListItem);
    QCOMPARE(r->text(QAccessible::Name), QStringLiteral("general"));
    // Only the trailing button is left without a name.
    QCOMPARE(unnamedControls(w.window.get()).size(), 1);
    // The action's text names its button, which empties the list.
    action->setText(QStringLiteral("Show password"));
    QCOMPARE(unnamedControls(w.window.get()), QStringList());
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(DesktopControlsTest)
#include "tst_desktop_controls.moc"
