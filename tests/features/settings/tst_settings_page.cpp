/*
 * Runs the settings page as a user would: it builds the shell in a shown window, sends it keys,
 * clicks and pointer events, and reads the outcome back from the widgets, the preferences and the
 * providers. Tests of the whole page each make a fresh Page, so nothing carries over from one to
 * the next. Tests of the catalogue, of single rows and of plain functions work without one. Where
 * the keyboard matters, the window must be active before focus is set or read. Changes that may
 * arrive through the event loop are polled with the QTRY macros, and the others are compared at
 * once.
 */
#include <QAccessible>
#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "core/router/dialog_host.h"
#include "core/settings/appearance_prefs_provider.h"
#include "core/settings/window_behavior_provider.h"
#include "core/theme/theme_provider.h"
#include "core/update/update_settings.h"
#include "features/settings/presentation/credential_dialogs.h"
#include "features/settings/presentation/profile_editor.h"
#include "features/settings/presentation/settings_panels.h"
#include "features/settings/presentation/settings_shell.h"
#include "shared/widgets/settings_views.h"
#include "features/settings/settings_catalogue.h"
#include "features/settings/settings_test_support.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/voice_devices_panel.h"
#include "features/voice/voice_settings.h"
#include "shared/widgets/desktop_slider.h"
#include "shared/widgets/desktop_toggle.h"
#include "shared/widgets/key_cap.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/number_stepper.h"
#include "core/a11y_check.h"
#include "shared/keyboard_test_support.h"
#include "shared/widgets/widget_test_support.h"

using namespace ostrim;
using ostrim::testing::TempPrefs;

// Lets the data table of everyTabStopIsAControl carry sections in a column. The macro has to stand
// at global scope, hence the full name and its place before the namespaces.
Q_DECLARE_METATYPE(ostrim::SettingsSection)

namespace {

using S = SettingsSection;

// The page in a window of its own, with a dialog host over it.
struct Page {
    // Declared ahead of the container, so it is constructed first and destroyed last.
    TempPrefs prefsFile;
    state::Container c;
    // Declared after the container, so the window and the shell inside it are destroyed before the
    // state they read.
    QWidget window;
    // Created with the window as its parent and never deleted here.
    SettingsShell* shell;
    // Counts calls of the close callback, which lets a test tell an Escape that only clears the
    // query from one that closes the page.
    int closes = 0;

    // The default width lies well above the 760 at which the navigation folds up;
    // collapsesBelow760 passes a smaller one.
    explicit Page(int width = 1100)
    {
        window.resize(width, 760);
        shell = new SettingsShell(c, &window);
        shell->setGeometry(0, 0, width, 760);
        // The callback holds this Page's address, so the Page has to stay where it was built for
        // as long as the shell lives.
        shell->setOnClose([this] { ++closes; });
        DialogHost::install(&window);
        window.show();
        // Focus, visibility and pictures of the window are meaningful only once it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The controller comes from the same container the shell was given, so a value written here is
    // the one the rows read.
    PrefsController& prefs() { return c.read(prefsProvider.ref()); }
    // Rows carry their catalogue id as object name. The result is null when the page now built has
    // no such row, and a pointer can go stale when the page is rebuilt, so look the row up again
    // after that.
    SettingRow* row(const QString& id) const { return shell->findChild<SettingRow*>(id); }
    // Takes the title as written in the catalogue, such as "Messages", not the capitals shown in
    // the heading.
    SettingsGroup* group(const QString& title) const { return shell->findChild<SettingsGroup*>(QStringLiteral("group:") + title); }
    // No layout ties the shell to the window, so both have to be resized together.
    void resize(int width)
    {
        window.resize(width, 760);
        shell->setGeometry(0, 0, width, 760);
    }
};

// Sends the enter or leave event straight to the widget, wherever the real pointer is. sendEvent
// delivers before it returns, so the caller can check the row on its next line.
void hover(QWidget* w, bool inside)
{
    if (inside) {
        QEnterEvent e(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

// "Section count" for every listed section.
QStringList listing(const SettingsShell& shell)
{
    // Keeps the order of the navigation, so one comparison covers which sections are listed, in
    // what order, and with how many matches.
    QStringList out;
    for (S s : shell.listedSections()) {
        out << metaFor(s).title + QLatin1Char(' ') + QString::number(shell.matchCountOf(s));
    }
    return out;
}

// Finds a dialog's button by its exact label. Hidden buttons are passed over, so null means that
// no such dialog is showing; callers poll it to wait for a dialog to open or to go away.
AppDialogAction* dialogAction(QWidget* window, const QString& label)
{
    for (auto* a : window->findChildren<AppDialogAction*>()) {
        if (a->label() == label && a->isVisible()) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named before the suffix, which then runs once per row with its values read by QFETCH.
class SettingsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Counted from the catalogue itself: what the navigation lists for a query.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        // Holds the strings that listing() builds, title and count. A section without a match is
        // left out rather than listed with 0.
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("ctrl: through the keys keyword, never a live line") << "ctrl" << QStringList{"Keybinds 9"};
        QTest::newRow("mute: keywords and a label, not Deafen") << "mute" << QStringList{"Notifications 2", "Keybinds 1"};
        QTest::newRow("capitals are lowered") << "CLOCK" << QStringList{"Appearance 1"};
        // The blank at the end stays part of the text looked for, so "clock " finds nothing where
        // "clock" finds one row.
        QTest::newRow("never trimmed") << "CLOCK " << QStringList{};
        QTest::newRow("tray") << "tray" << QStringList{"App & Window 1"};
        QTest::newRow("group titles are not searched") << "interruptions" << QStringList{};
        QTest::newRow("section subtitles are not searched") << "escape hatches" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        Page p;
        p.shell->setQuery(query);
        QCOMPARE(listing(*p.shell), listed);
    }

    // A query of only spaces is no query: every section stays listed, as without one.
    void aBlankQueryIsNoQuery()
    {
        Page p;
        const QStringList unfiltered = listing(*p.shell);
        // Typed rather than set through setQuery, so the text passes through the field itself; the
        // next check shows that the blanks stay in it.
        QTest::keyClicks(p.shell->searchField(), QStringLiteral("   "));
        QCOMPARE(p.shell->searchField()->text(), QStringLiteral("   "));
        QCOMPARE(listing(*p.shell), unfiltered);
    }

    // The search field's glyph takes the colours of a theme chosen while the page is open.
    void theSearchGlyphFollowsTheTheme()
    {
        Page p;
        // Returns the first fully opaque pixel of the glyph. Pixels on the smoothed edges are
        // partly transparent and would not give the plain colour. With no opaque pixel the result
        // is opaque black, since rgb() drops the alpha.
        const auto glyphColour = [&p] {
            const QImage image = p.shell->searchField()->actions().first()->icon().pixmap(16, 16).toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (const QColor c = image.pixelColor(x, y); c.alpha() == 255) {
                        return c.rgb();
                    }
                }
            }
            return QColor(Qt::transparent).rgb();
        };
        // Pictures are saved only when this variable names a folder; otherwise the test just
        // compares colours.
        const QString dir = qEnvironmentVariable("OSTRIM_SHOT_DIR");
        // Going through both themes means at least one step is a real change, whichever theme the
        // page opened with.
        for (bool light : {true, false}) {
            const HalvoColors colors = light ? HalvoColors::light() : HalvoColors::dark();
            AppTheme::attach(&p.window, colors);
            // Polled, because the icon may be redrawn some time after the theme is attached.
            QTRY_COMPARE(glyphColour(), colors.textMuted.rgb());
            if (!dir.isEmpty()) {
                QTest::qWait(100); // the restyle repaints before the picture
                p.window.grab().save(dir + (light ? "/settings-search-light.png" : "/settings-search-dark.png"));
            }
        }
    }

    // The search glyph sits on the field's middle line, as the text beside it does, in both
    // states of the field's frame.
    void theSearchGlyphSitsOnTheFieldsMiddle_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("resting") << false;
        QTest::newRow("focused") << true;
    }
    // Takes a picture of the window, finds the first and last row of pixels in the glyph's colour,
    // and compares their middle with the middle of the field.
    void theSearchGlyphSitsOnTheFieldsMiddle()
    {
        QFETCH(bool, focused);
        Page p;
        AppTheme::attach(&p.window, HalvoColors::dark());
        QLineEdit* field = p.shell->searchField();
        if (focused) {
            field->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(field->hasFocus());
        } else {
            // Makes sure the resting case is not drawn with the frame of a focused field.
            field->clearFocus();
        }
        QTest::qWait(50); // the restyle of the frame repaints
        const QImage shown = p.window.grab().toImage();
        // In the picture's own pixels, at any scale.
        const qreal ratio = shown.devicePixelRatio();
        // Widget positions are in logical units, so they are scaled to the picture: at a ratio of
        // 2, a field at (20, 30) starts at pixel (40, 60).
        const QPoint origin = field->mapTo(&p.window, QPoint()) * ratio;
        const QColor ink = HalvoColors::dark().textMuted;
        // The glyph's rows: the left part of the field, before the text starts.
        int top = -1;
        int bottom = -1;
        // Three units at the top and bottom are left out, so the field's frame is not taken for
        // part of the glyph.
        for (int y = int(3 * ratio); y < int((field->height() - 3) * ratio); ++y) {
            for (int x = int(4 * ratio); x < int(34 * ratio); ++x) {
                const QColor c = shown.pixelColor(origin + QPoint(x, y));
                // The three channel differences are added up and must stay below 40, which also
                // admits slightly blended pixels: 10 off in each channel gives 30 and counts, 15
                // off gives 45 and does not.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 40) {
                    // Rows are scanned downwards, so top keeps the first hit while bottom is
                    // overwritten until the last.
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
        }
        // If no pixel had the glyph's colour, top would still be -1 and the middle worked out
        // below would mean nothing.
        QVERIFY(top >= 0);
        // The 1 is added because bottom is the last row itself, not the one after it. At a ratio
        // of 2, rows 20 to 35 give 56 / 2 = 28 pixels, which is 14 units.
        const double glyph = (top + bottom + 1) / 2.0 / ratio;
        const double middle = field->height() / 2.0;
        // Leaves room for the half unit that rounding can cost; a glyph a whole unit off the
        // middle fails.
        QVERIFY2(std::abs(glyph - middle) <= 0.75,
                 qPrintable(QStringLiteral("glyph middle %1, field middle %2").arg(glyph).arg(middle)));
    }

    // Checks the counting on a section made by hand with three settings: one hidden, one whose
    // text is worked out at run time, and one with a fixed description.
    void searchModelEdges()
    {
        SettingSpec hidden;
        hidden.label = QStringLiteral("Hidden clock");
        // The label contains "clock", yet a hidden setting counts neither for an empty query nor
        // for a matching one.
        hidden.visible = [] { return false; };
        SettingSpec live;
        live.label = QStringLiteral("Plain");
        // The text it returns matches the query, but run-time text is not searched, so this
        // setting counts only when the query is empty.
        live.describe = [](SettingsAccess&) -> std::optional<QString> { return QStringLiteral("clock"); };
        SettingSpec described;
        described.label = QStringLiteral("Other");
        // Written in capitals to show that the searched text is lowered as well as the query.
        described.description = QStringLiteral("A CLOCK face");
        const SectionSpec spec{{}, {{QStringLiteral("G"), {hidden, live, described}}}};
        // An empty query matches the visible settings: three less the hidden one leaves 2.
        QCOMPARE(spec.matchCount(QString()), 2);
        QCOMPARE(spec.matchCount(QStringLiteral("clock")), 1);
        QCOMPARE(spec.groups.front().visibleMatching(QStringLiteral("clock")).front().label, QStringLiteral("Other"));
        // The privacy section has no settings of its own to count; what it shows is a panel.
        QCOMPARE(privacySection().matchCount(QString()), 0);
    }

    void keybindIds_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        // The blanks and the slash together become a single underscore, and capitals are lowered.
        // The group supplies the middle part of the id.
        QTest::newRow("slash between blanks") << "Navigate" << "Previous / next channel" << "keybinds.navigate.previous_next_channel";
        QTest::newRow("voice") << "Voice" << "Mute / unmute" << "keybinds.voice.mute_unmute";
        QTest::newRow("composer") << "Composer" << "Cancel reply / close" << "keybinds.composer.cancel_reply_close";
        QTest::newRow("one word") << "Layout" << "Settings" << "keybinds.layout.settings";
    }
    void keybindIds()
    {
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(QString, id);
        QCOMPARE(keybindRowId(group, label), id);
    }

    // The Keybinds page shows each key of a shortcut in a cap, as the title bar does.
    void keybindsShowKeyCaps_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("caps");
        QTest::newRow("three keys") << "keybinds.layout.toggle_members" << QStringList{"Ctrl", "⇧", "M"};
        // One row stands for two shortcuts: the modifiers are shown once, followed by both arrows.
        QTest::newRow("arrows") << "keybinds.navigate.previous_next_channel" << QStringList{"Ctrl", "Alt", "↑", "↓"};
        QTest::newRow("one key") << "keybinds.composer.send" << QStringList{"Enter"};
    }
    void keybindsShowKeyCaps()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, caps);
        Page p;
        p.shell->selectSection(S::keybinds);
        SettingRow* row = p.row(id);
        // Checked before the loop, which goes through both pointers.
        QVERIFY(row && row->trailing());
        QStringList shown;
        // findChildren follows the order of the children, so the comparison below checks the order
        // of the caps as well as their labels.
        for (KeyCap* cap : row->trailing()->findChildren<KeyCap*>()) {
            QVERIFY(cap->isVisible());
            shown << cap->label();
        }
        QCOMPARE(shown, caps);
        test::grabInBothThemes(&p.window, QStringLiteral("settings-keybinds"));
    }

    // Every row id of the catalogue is unique, so a row's identity never collides.
    void rowIdsAreUnique()
    {
        QSet<QString> seen;
        for (const SectionBuilder& b : kSectionBuilders()) {
            for (const SettingsGroupSpec& g : b.build().groups) {
                for (const SettingSpec& s : g.settings) {
                    // Tested before the insert, so a repeated id fails here and is named in the
                    // message.
                    QVERIFY2(!seen.contains(s.id), qPrintable(s.id));
                    seen.insert(s.id);
                }
            }
        }
        // Shows that the loops really reached the keybind rows; over an empty catalogue they would
        // pass without checking a thing.
        QVERIFY(seen.contains(QStringLiteral("keybinds.voice.mute_unmute")));
    }

    void rowMatrix_data()
    {
        // The first four columns describe the row to build, the last three what is expected of it.
        // In this table Reset needs both a modified value and a reset callback, the chevron needs
        // a tap callback and no trailing widget, and the row lights up just when it can be tapped.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("withReset");
        QTest::addColumn<bool>("withTrailing");
        QTest::addColumn<bool>("withTap");
        QTest::addColumn<bool>("resetWhileHovered");
        QTest::addColumn<bool>("chevron");
        QTest::addColumn<bool>("lightsUp");
        QTest::newRow("modified without reset: bar, never Reset") << true << false << false << false << false << false << false;
        QTest::newRow("modified with reset") << true << true << false << false << true << false << false;
        QTest::newRow("reset but not modified") << false << true << false << false << false << false << false;
        QTest::newRow("trailing and tap: no chevron") << false << false << true << true << false << false << true;
        QTest::newRow("tap only: chevron") << false << false << false << true << false << true << true;
        QTest::newRow("neither: nothing at the end") << false << false << false << false << false << false << false;
    }
    // Builds one row per table line and checks it in three states: at rest, under the pointer, and
    // after the pointer has left.
    void rowMatrix()
    {
        QFETCH(bool, modified);
        QFETCH(bool, withReset);
        QFETCH(bool, withTrailing);
        QFETCH(bool, withTap);
        QFETCH(bool, resetWhileHovered);
        QFETCH(bool, chevron);
        QFETCH(bool, lightsUp);
        SettingRowOptions o;
        o.modified = modified;
        if (withReset) {
            o.onReset = [] {};
        }
        if (withTrailing) {
            o.trailing = new QWidget;
        }
        if (withTap) {
            o.onTap = [] {};
        }
        SettingRow row(QStringLiteral("tune"), QStringLiteral("Label"), o);
        row.resize(400, 52);
        row.show();
        QCOMPARE(row.hasChevron(), chevron);
        QCOMPARE(row.cursor().shape(), withTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // isHidden tells whether the action itself was hidden, whatever the state of its parents,
        // so it does not depend on the row being on screen yet.
        QVERIFY(row.resetAction()->isHidden());
        hover(&row, true);
        QCOMPARE(!row.resetAction()->isHidden(), resetWhileHovered);
        // Only asks for some visible background, so the highlight can change its colour without
        // touching this test.
        QCOMPARE(row.backgroundColor().alpha() > 0, lightsUp);
        hover(&row, false);
        QVERIFY(row.resetAction()->isHidden());
        QCOMPARE(row.backgroundColor().alpha(), 0);
    }

    // The switch of a row shows no label; a screen reader announces the row's.
    void rowNamesItsControl()
    {
        auto* toggle = new DesktopToggle(true, {});
        SettingRowOptions o;
        o.trailing = toggle;
        SettingRow row(QStringLiteral("link"), QStringLiteral("Show link previews"), o);
        // The row is never shown here, so the name has to be in place as soon as the row is built.
        // It is asked of the switch, not of the row, because the switch is what takes the focus.
        QCOMPARE(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), QStringLiteral("Show link previews"));
    }

    // The danger option colours the label alone; the description keeps the secondary text colour.
    void dangerRowAndGroups()
    {
        SettingRowOptions o;
        o.danger = true;
        o.description = QStringLiteral("Second line");
        SettingRow row(QStringLiteral("restart_alt"), QStringLiteral("Reset all"), o);
        row.show();
        const HalvoColors& c = HalvoColorsContext::colors(&row);
        QCOMPARE(row.labelView()->shownColor(), c.danger);
        QCOMPARE(row.descriptionView()->shownColor(), c.textSecondary);

        SettingsGroup one(QStringLiteral("One"), {new QWidget});
        // The last argument is the restore callback. Its presence is what makes the group offer a
        // restore, so an empty one is enough.
        SettingsGroup three(QStringLiteral("Three"), {new QWidget, new QWidget, new QWidget}, [] {});
        QCOMPARE(one.dividerCount(), 0);
        // Dividers stand between rows only: three rows have 2, a single row has none.
        QCOMPARE(three.dividerCount(), 2);
        QCOMPARE(one.headingText(), QStringLiteral("ONE"));
        QVERIFY(!one.offersRestore());
        QVERIFY(three.offersRestore());
    }

    // Walks one page through its whole Escape sequence: open, search, clear, close. The numbers in
    // closes build up, so the order of the steps matters.
    void opensOnMyAccountAndEscapeClearsFirst()
    {
        Page p;
        // Window-wide bindings of the same keys, as the global shortcuts have.
        int globalEscapes = 0;
        int globalFinds = 0;
        // The counters show whether a key gets past the page to the window's shortcuts; both must
        // still be 0 at the end.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), &p.window, [&] { ++globalEscapes; });
        auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &p.window, [&] { ++globalFinds; });
        esc->setContext(Qt::WindowShortcut);
        find->setContext(Qt::WindowShortcut);
        p.window.activateWindow();
        // Keyboard focus is given only in the active window, so the focus checks below depend on
        // this.
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QCOMPARE(p.shell->effectiveSection(), S::account);
        QVERIFY(p.shell->searchField()->text().isEmpty());
        QTRY_VERIFY(p.shell->hasFocus());

        QTest::keyClick(p.shell, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(p.shell->searchField()->hasFocus());
        QLineEdit* field = p.shell->searchField();
        QTest::keyClicks(field, QStringLiteral("tray"));
        // A query shows the first section that matches without changing the selection, which is
        // how clearing it leads back to My Account.
        QCOMPARE(p.shell->effectiveSection(), S::appWindow);
        QCOMPARE(p.shell->selectedSection(), S::account);
        // The field must be the same object after each refilter; a new one would lose the focus in
        // the middle of a word.
        QCOMPARE(p.shell->searchField(), field);

        // With text in the field, Escape only empties it and closes stays 0. The same key on the
        // empty field then closes the page.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(p.closes, 0);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(p.shell->effectiveSection(), S::account);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(p.closes, 1);
        QCOMPARE(globalEscapes, 0);
        QCOMPARE(globalFinds, 0);

        // The chip closes at once, whatever is typed.
        p.shell->setQuery(QStringLiteral("clock"));
        // The query is still "clock" at this point, so going from 1 to 2 shows that the chip skips
        // the clearing step.
        QTest::mouseClick(p.shell->findChild<QAbstractButton*>(QStringLiteral("escChip")), Qt::LeftButton);
        QCOMPARE(p.closes, 2);
    }

    // The section list is one stop of the Tab chain: Tab comes from the search field onto
    // the section shown; the arrows move between entries without opening them; Return
    // opens the focused one and the keyboard stays on it; then Tab goes to "Log out".
    void sectionListFromTheKeyboard()
    {
        // Follows one keyboard session from the search field through the list and back. Each step
        // starts from the focus left by the one before.
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTRY_VERIFY(p.shell->hasFocus());
        QTest::keyClick(p.shell, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(p.shell->searchField(), Qt::Key_Tab);
        // Gives an empty name when nothing has the focus, so the comparison fails with a message
        // instead of following a null pointer.
        auto focusedName = [] {
            QWidget* w = QApplication::focusWidget();
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QString();
        };
        auto focusedItem = [] { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); };
        QCOMPARE(focusedName(), QStringLiteral("My Account"));
        QCOMPARE(focusedItem()->role(), QAccessible::ListItem);
        QVERIFY(focusedItem()->state().selected);
        // Moves the focus only: the entry now focused is not the selected one, and My Account
        // stays open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("Privacy & Safety"));
        QVERIFY(!focusedItem()->state().selected);
        QCOMPARE(p.shell->selectedSection(), S::account);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Two steps down from My Account is Appearance, which opens here and becomes the selected
        // entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(p.shell->selectedSection(), S::appearance);
        QCOMPARE(focusedName(), QStringLiteral("Appearance"));
        QVERIFY(focusedItem()->state().selected);
        test::grabInBothThemes(&p.window, QStringLiteral("focus-settings-section"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(focusedName(), QStringLiteral("Advanced"));
        // Space opens an entry just as Return does above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(p.shell->selectedSection(), S::advanced);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(focusedName(), QStringLiteral("My Account"));
        // Tab leaves the list from any entry; Backtab comes back onto the entry it left.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("Log out"));
        // Advanced is the section open at this point, so landing on My Account shows that the list
        // remembers the entry last focused, not the one selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("My Account"));
        // A single step back reaches the search field, because the other entries are not Tab
        // stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), p.shell->searchField());
    }

    // Every stop of the Tab chain through a section is a control that says what it is: no
    // invisible container, no page without a name, and each is reached once.
    void everyTabStopIsAControl_data()
    {
        QTest::addColumn<SettingsSection>("section");
        QTest::newRow("my account") << S::account;
        QTest::newRow("appearance") << S::appearance;
        QTest::newRow("voice") << S::voice;
    }
    // Presses Tab from the search field until the focus comes back to it, checking each widget on
    // the way for a role and a name.
    void everyTabStopIsAControl()
    {
        QFETCH(SettingsSection, section);
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.shell->selectSection(section);
        p.shell->searchField()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> stops;
        // The limit ends the loop if the chain never returns to its start.
        for (int i = 0; i < 80; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            // Back at the first stop, the circle is complete. A repeat of any other stop fails in
            // the check below, because it means the chain loops without passing the search field.
            if (!stops.isEmpty() && focused == stops.first()) {
                break;
            }
            QVERIFY2(!stops.contains(focused), qPrintable(QString::fromLatin1(focused->metaObject()->className())));
            stops << focused;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focused);
            QVERIFY2(test::isInteractiveRole(a->role()) && !a->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(focused->metaObject()->className()), a->text(QAccessible::Name))));
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // Tells a completed circle from a loop that ran into its limit.
        QCOMPARE(QApplication::focusWidget(), stops.first());
        // Guards against a chain so short that it skips the section's own controls, which would
        // pass the checks above.
        QVERIFY(stops.size() > 4);
    }

    // The rows that are actions act on Space and Return as on a click, and are announced as
    // buttons by their labels.
    void actionRowsFromTheKeyboard()
    {
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        for (const char* id : {"account.edit_profile", "account.email", "account.password", "account.user_id", "account.github"}) {
            SettingRow* row = p.row(QString::fromLatin1(id));
            // Passes the id as the message, so a missing row is named.
            QVERIFY2(row, id);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
            QCOMPARE(a->role(), QAccessible::PushButton);
            QCOMPARE(a->text(QAccessible::Name), row->labelView()->text());
            QVERIFY(row->focusPolicy() & Qt::TabFocus);
        }
        SettingRow* email = p.row(QStringLiteral("account.email"));
        email->setFocus(Qt::TabFocusReason);
        // The ring depends on how the focus came, which is why the focus is set with the Tab
        // reason.
        QVERIFY(email->showsFocusRing());
        test::grabInBothThemes(&p.window, QStringLiteral("focus-settings-row"));
        QTest::keyClick(email, Qt::Key_Space);
        QTRY_VERIFY(dialogAction(&p.window, QStringLiteral("Change email")));
        // Sent to whatever has the focus, since the dialog has taken it from the row by now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The first dialog must be gone before the next row is used, or its Escape could still be
        // at work.
        QTRY_VERIFY(!dialogAction(&p.window, QStringLiteral("Change email")));
        SettingRow* password = p.row(QStringLiteral("account.password"));
        password->setFocus(Qt::TabFocusReason);
        // Uses Return where the email row used Space, so both keys are covered.
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY(dialogAction(&p.window, QStringLiteral("Change password")));
    }

    // "Reset" shows while the keyboard is in its row, comes after the row's control, and gives
    // the focus back to the control once pressed; the chip and "Log out" take their keys.
    void resetAndChipsFromTheKeyboard()
    {
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // A stored 5 differs from the default of 2, so the row counts as modified and has
        // something to reset.
        p.prefs().set(Prefs::groupingWindowMinutes, qint64(5));
        p.shell->selectSection(S::appearance);
        SettingRow* row = p.row("appearance.grouping_window");
        auto* stepper = qobject_cast<NumberStepper*>(row->trailing());
        QVERIFY(row->resetAction()->isHidden());
        // Focus alone brings "Reset" out here; no pointer is over the row.
        stepper->decreaseButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(!row->resetAction()->isHidden());
        // Two Tabs lead from the decrease button over the increase button to "Reset", so it comes
        // last in its row.
        QTest::keyClick(stepper->decreaseButton(), Qt::Key_Tab);
        QTest::keyClick(stepper->increaseButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(row->resetAction()));
        QCOMPARE(row->resetAction()->accessibleName(), QStringLiteral("Reset Grouping window"));
        test::grabInBothThemes(&p.window, QStringLiteral("focus-settings-reset"));
        QTest::keyClick(row->resetAction(), Qt::Key_Space);
        QVERIFY(!p.prefs().getOptional(Prefs::groupingWindowMinutes));
        // Once the value is gone the action hides while it holds the focus, so the focus must be
        // handed on; the next two checks show that it stays in the row and lands in the stepper.
        QVERIFY(row->resetAction()->isHidden());
        QVERIFY(row->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(stepper->isAncestorOf(QApplication::focusWidget()));

        auto* chip = p.shell->findChild<QAbstractButton*>(QStringLiteral("escChip"));
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Return);
        QCOMPARE(p.closes, 1);
        auto* logOut = p.shell->findChild<QAbstractButton*>(QStringLiteral("logOut"));
        logOut->setFocus(Qt::TabFocusReason);
        test::grabInBothThemes(&p.window, QStringLiteral("focus-settings-logout"));
        // Opens a confirmation dialog, and the label looked for is that of its button.
        QTest::keyClick(logOut, Qt::Key_Space);
        QTRY_VERIFY(dialogAction(&p.window, QStringLiteral("Log out")));
    }

    // Escape clears the query while a control of the filtered page has the focus: the page is
    // built again and the focus stays on that control, with its ring only when the keyboard
    // brought it there, so the next Space acts on it rather than on the "esc" chip.
    void escapeKeepsTheFocusOnItsControl_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("tabbed") << true;
    }
    void escapeKeepsTheFocusOnItsControl()
    {
        QFETCH(bool, byKeyboard);
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // The section is selected before the query is typed, so clearing the query shows the same
        // section and the control exists again afterwards.
        p.shell->selectSection(S::appWindow);
        QTest::keyClick(p.shell, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(p.shell->searchField(), QStringLiteral("tray"));
        QWidget* toggle = p.row(QStringLiteral("app.close_to_tray"))->trailing();
        if (byKeyboard) {
            // Tabs on until the toggle has the focus, with a limit in case it cannot be reached.
            for (int i = 0; i < 10 && QApplication::focusWidget() != toggle; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        } else {
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        QCOMPARE(QApplication::focusWidget(), toggle);
        // Read only now, because in the clicked case the click above has already flipped the
        // value.
        const bool before = p.c.read(closeToTrayProvider.ref()).current();

        QTest::keyClick(toggle, Qt::Key_Escape);
        QVERIFY(p.shell->searchField()->text().isEmpty());
        QCOMPARE(p.closes, 0);
        // The old toggle belongs to the page that was replaced. From here on its pointer is only
        // compared, never followed.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != toggle);
        // Found again by its id, as the rebuilt page has a new widget for it.
        QWidget* again = p.row(QStringLiteral("app.close_to_tray"))->trailing();
        QTRY_COMPARE(QApplication::focusWidget(), again);
        QCOMPARE(test::showsFocusRing(again), byKeyboard);
        QVERIFY(!test::showsFocusRing(p.shell->findChild<QWidget*>(QStringLiteral("escChip"))));
        test::press(Qt::Key_Space);
        QCOMPARE(p.closes, 0);
        // A flipped value, with closes still 0, shows that Space reached the toggle and not the
        // chip.
        QTRY_COMPARE(p.c.read(closeToTrayProvider.ref()).current(), !before);
    }

    // A control clicked keeps the focus, but its row's "Reset" goes with the pointer and no
    // ring shows; by the keyboard both stay while the keyboard is in the row.
    void resetFollowsThePointerAfterAClick()
    {
        Page p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.prefs().set(Prefs::groupingWindowMinutes, qint64(5));
        p.shell->selectSection(S::appearance);
        SettingRow* row = p.row("appearance.grouping_window");
        auto* stepper = qobject_cast<NumberStepper*>(row->trailing());
        QTRY_VERIFY(stepper->increaseButton()->isVisible());
        // Moves the actual pointer instead of calling hover(), because the test is about the
        // pointer and the focus working together.
        QTest::mouseMove(stepper->increaseButton());
        QTRY_VERIFY(row->isHovering());
        QVERIFY(!row->resetAction()->isHidden());
        QTest::mouseClick(stepper->increaseButton(), Qt::LeftButton);
        // From 5 to 6, still unlike the default, so "Reset" stays available for the second half of
        // the test.
        QCOMPARE(p.prefs().get(Prefs::groupingWindowMinutes), qint64(6));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(stepper->increaseButton()));
        QVERIFY(!test::showsFocusRing(stepper->increaseButton()));

        QTest::mouseMove(p.shell->searchField());
        QTRY_VERIFY(!row->isHovering());
        // The button still has the focus from the click, yet that alone no longer keeps "Reset" on
        // show.
        QVERIFY(row->resetAction()->isHidden());
        QVERIFY(!row->showsFocusRing());
        test::grabInBothThemes(&p.window, QStringLiteral("focus-settings-clicked-stepper"));

        // Pressed by a click, "Reset" gives the focus back without a ring.
        QTest::mouseMove(row->resetAction());
        // The action was hidden when the pointer went to its place; being over the row brings it
        // back, and only then can it take a click.
        QTRY_VERIFY(!row->resetAction()->isHidden());
        QTest::mouseClick(row->resetAction(), Qt::LeftButton);
        QVERIFY(!p.prefs().getOptional(Prefs::groupingWindowMinutes));
        QVERIFY(stepper->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!test::showsFocusRing(QApplication::focusWidget()));
    }

    void noResultsAndPanelsHidden()
    {
        Page p;
        p.shell->selectSection(S::privacy);
        QVERIFY(p.shell->findChild<BlockedUsersPanel*>());
        p.shell->setQuery(QStringLiteral("zzzz"));
        QVERIFY(p.shell->listedSections().isEmpty());
        // The headings between the sections must go too, or they would stand over an empty list.
        QVERIFY(p.shell->findChildren<QWidget*>(QStringLiteral("navHeading")).isEmpty());
        auto* text = p.shell->findChild<QLabel*>(QStringLiteral("noResultsText"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Nothing matches \"zzzz\""));
        p.shell->setQuery(QStringLiteral("a"));
        // Privacy has no settings that could match, so any query drops it from the list, and its
        // panel goes with it although the section is still the selected one.
        QVERIFY(!p.shell->listedSections().contains(S::privacy));
        QVERIFY(!p.shell->findChild<BlockedUsersPanel*>());
    }

    // The voice section: the devices panel above its groups, live lines that follow the voice
    // holders, and controls that write through the voice settings.
    void voiceSectionFollowsTheVoiceHolders()
    {
        Page p;
        p.shell->selectSection(S::voice);
        QVERIFY(p.shell->findChild<VoiceDevicesPanel*>());
        // The row pointers are kept for the whole test, so the descriptions have to change in
        // place, without a rebuild of the page.
        SettingRow* quality = p.row(QStringLiteral("voice.share_quality"));
        SettingRow* brightness = p.row(QStringLiteral("voice.share_brightness"));
        QVERIFY(quality && brightness);
        QVERIFY(qobject_cast<ScreenShareQualityControls*>(quality->trailing()));
        QCOMPARE(quality->description(), QStringLiteral("What your shared screen is captured and sent at"));
        QCOMPARE(brightness->description(), QStringLiteral("Dim shared screens that arrive over-exposed"));

        ScreenShareQuality q;
        q.frameRate = ScreenShareFrameRate::fps60;
        // Goes through the voice settings rather than the row's own controls, to show that the row
        // follows changes made elsewhere.
        setScreenShareQuality(p.c, q);
        QTRY_COMPARE(quality->description(),
                     QStringLiteral("Smooth motion, at about %1 Mbps up and a heavier CPU load")
                         .arg(QString::number(q.maxBitrateKbps() / 1000.0, 'f', 1)));

        auto* slider = qobject_cast<DesktopSlider*>(brightness->trailing());
        QVERIFY(slider);
        setScreenShareBrightness(p.c, 0.2); // kept at the floor
        QTRY_COMPARE(brightness->description(), QStringLiteral("Shared screens dimmed to 50%"));
        // The slider has to show the value that was kept, 0.5, and not the 0.2 that was asked for.
        QCOMPARE(slider->value(), 0.5);
        QCOMPARE(slider->labelText(), QStringLiteral("50%"));

        auto* noise = qobject_cast<DesktopToggle*>(p.row(QStringLiteral("voice.noise_suppression"))->trailing());
        QVERIFY(noise);
        QVERIFY(noise->value());
        // Switched off from outside as well; the toggle starts on and has to follow without being
        // clicked.
        applyAudioProcessing(p.c, AudioProcessing::noiseSuppression, false);
        QTRY_VERIFY(!noise->value());
        QCOMPARE(p.c.read(noiseSuppressionEnabledProvider.ref()).value(), false);
    }

    void collapsesBelow760()
    {
        // One below the limit. The page resized to exactly 760 further down is already expanded,
        // so the limit itself belongs to the wide form.
        Page p(759);
        QVERIFY(p.shell->isCollapsed());
        QCOMPARE(p.shell->navigation()->width(), 56);
        QVERIFY(!p.shell->searchField()->isVisible());
        QVERIFY(p.shell->findChildren<QWidget*>(QStringLiteral("navHeading")).isEmpty());
        auto* item = p.shell->findChild<QAbstractButton*>(QStringLiteral("nav:Keybinds"));
        QVERIFY(item);
        // The collapsed bar is only 56 wide, so the section's name moves into the tool tip; it is
        // empty again once the bar is 220 wide.
        QCOMPARE(item->toolTip(), QStringLiteral("Keybinds"));
        p.resize(760);
        QTRY_VERIFY(!p.shell->isCollapsed());
        QCOMPARE(p.shell->navigation()->width(), 220);
        // Looked up again rather than reusing the pointer from before, since the navigation may
        // have been rebuilt.
        QVERIFY(p.shell->findChild<QAbstractButton*>(QStringLiteral("nav:Keybinds"))->toolTip().isEmpty());
    }

    // The marker only for a stored value of the preference's type that differs from the default.
    void modifiedMarker_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("marked");
        // An invalid value stands for "store nothing": the test skips the write for it.
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("equal to the default") << QVariant(true) << false;
        QTest::newRow("differs") << QVariant(false) << true;
        // A text is no valid value for this on/off preference, so it is ignored and the default
        // applies, although the text reads "false".
        QTest::newRow("another type") << QVariant(QStringLiteral("false")) << false;
    }
    void modifiedMarker()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, marked);
        Page p;
        if (stored.isValid()) {
            // Written by key instead of through the typed preference, because only that way can a
            // value of the wrong type be stored.
            p.prefs().set(Prefs::clock24h.key, stored);
        }
        p.shell->selectSection(S::appearance);
        QCOMPARE(p.row("appearance.clock")->isModified(), marked);
        // The clock row is the only one changed, so the group offers a restore exactly when that
        // row is marked.
        QCOMPARE(p.group("Messages")->offersRestore(), marked);
    }

    void markerFollowsTheStoredValue()
    {
        Page p;
        p.prefs().set(Prefs::groupingWindowMinutes, qint64(3));
        p.shell->selectSection(S::appearance);
        SettingRow* row = p.row("appearance.grouping_window");
        QVERIFY(row->isModified());
        auto* stepper = qobject_cast<NumberStepper*>(row->trailing());
        // One step down from 3 reaches the default of 2.
        QTest::mouseClick(stepper->decreaseButton(), Qt::LeftButton);
        QCOMPARE(p.prefs().get(Prefs::groupingWindowMinutes), 2);
        // The value is still stored although it equals the default: the marker compares values and
        // does not ask whether something is stored.
        QVERIFY(p.prefs().getOptional(Prefs::groupingWindowMinutes).has_value());
        QVERIFY(!row->isModified());
        // Changed in place: the control being used is the same one.
        QCOMPARE(p.row("appearance.grouping_window"), row);
        QCOMPARE(row->trailing(), stepper);
        QVERIFY(!p.group("Messages")->offersRestore());

        // Two rows on one preference: a reset through either clears both.
        p.prefs().set(Prefs::alwaysShowTimestamps, true);
        p.shell->selectSection(S::accessibility);
        SettingRow* a11y = p.row("a11y.always_timestamps");
        QVERIFY(a11y->isModified());
        // "Reset" is hidden until the row is hovered, so this has to come before the click.
        hover(a11y, true);
        QTest::mouseClick(a11y->resetAction(), Qt::LeftButton);
        QVERIFY(!p.prefs().getOptional(Prefs::alwaysShowTimestamps));
        p.shell->selectSection(S::textImages);
        QVERIFY(!p.row("text.always_timestamps")->isModified());
    }

    // Changing a setting brings "Restore defaults" to its group's heading and the marker to
    // the row; nothing moves, neither the row under the pointer nor the group.
    void restoreDefaultsAppearsWithoutMovingTheGroup()
    {
        Page p;
        p.shell->selectSection(S::appearance);
        SettingRow* row = p.row("appearance.grouping_window");
        // Positions are final only once the row is shown, so they are read after this wait.
        QTRY_VERIFY(row->isVisible());
        const QPoint before = row->mapTo(p.shell, QPoint(0, 0));
        const QPoint nextGroup = p.group("Panels")->mapTo(p.shell, QPoint(0, 0));
        QVERIFY(!p.group("Messages")->offersRestore());
        auto* stepper = qobject_cast<NumberStepper*>(row->trailing());
        // Moves the value from the default 2 to 3, which marks the row and its group.
        QTest::mouseClick(stepper->increaseButton(), Qt::LeftButton);
        QVERIFY(row->isModified());
        QVERIFY(p.group("Messages")->offersRestore());
        QTest::qWait(20); // a relayout would have moved them by now
        QCOMPARE(row->mapTo(p.shell, QPoint(0, 0)), before);
        QCOMPARE(p.group("Panels")->mapTo(p.shell, QPoint(0, 0)), nextGroup);
        test::grabInBothThemes(&p.window, QStringLiteral("settings-restore-defaults"));
    }

    // Restore defaults touches only the rows the query lists, and only preferences.
    void restoreDefaultsOfListedRows()
    {
        Page p;
        // Changes two preferences of the same group and one setting kept by a provider, of which
        // the query below lists only the clock.
        p.prefs().set(Prefs::groupingWindowMinutes, qint64(5));
        p.prefs().set(Prefs::clock24h, false);
        p.c.read(compactGroupingProvider.ref()).set(false);
        p.shell->setQuery(QStringLiteral("clock"));
        QCOMPARE(p.shell->effectiveSection(), S::appearance);
        SettingsGroup* messages = p.group("Messages");
        QVERIFY(messages->offersRestore());
        QTest::mouseClick(messages->restoreAction(), Qt::LeftButton);
        QVERIFY(!p.prefs().getOptional(Prefs::clock24h));
        QCOMPARE(p.prefs().get(Prefs::groupingWindowMinutes), 5);
        // The grouping window still differs from its default, but its row is not listed, so the
        // group has nothing left to restore.
        QVERIFY(!messages->offersRestore());
        QCOMPARE(p.c.read(compactGroupingProvider.ref()).current(), false);
    }

    void resetAllTouchesExactlyTheTwelve()
    {
        // Pins both the keys and their order, so adding a preference to the reset or dropping one
        // has to be done here as well.
        QCOMPARE(resetAllKeys(),
                 (QStringList{"appearance.grouping_window_minutes", "appearance.clock_24h", "appearance.always_show_timestamps",
                              "messages.enter_sends", "messages.auto_embed_images", "messages.image_embed_width", "a11y.reduced_motion",
                              "notifications.desktop", "notifications.suppress_in_dnd", "notifications.suppress_in_voice",
                              "notifications.muted_servers", "window.maximized"}));
        Page p;
        for (const QString& key : resetAllKeys()) {
            // A text is stored under each key whatever its proper type, because the test only asks
            // whether the key is gone afterwards.
            p.prefs().set(key, QVariant(QStringLiteral("x")));
        }
        // This key is not in the list, and the two settings after it are kept by providers; all
        // three must come through the reset unchanged.
        p.prefs().set(QStringLiteral("pane.sidebar.width"), QVariant(300));
        p.c.read(themeModeProvider.ref()).setThemeMode(ThemeMode::light);
        p.c.read(closeToTrayProvider.ref()).set(false);
        p.shell->selectSection(S::advanced);
        QTest::mouseClick(p.row("advanced.reset_all"), Qt::LeftButton, {}, QPoint(20, 20));
        AppDialogAction* confirm = nullptr;
        // The assignment inside the condition is deliberate: it is repeated until the dialog's
        // button appears, and the pointer is then kept for the click.
        QTRY_VERIFY((confirm = dialogAction(&p.window, QStringLiteral("Reset"))));
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Waits for the message that ends the reset before the stored values are looked at.
        QTRY_VERIFY(ostrim::testing::toastsIn(&p.window).contains(QStringLiteral("Settings reset to defaults")));
        for (const QString& key : resetAllKeys()) {
            // The keys must be removed, not written back with their defaults.
            QVERIFY2(p.prefs().value().count(key) == 0, qPrintable(key));
        }
        QVERIFY(p.prefs().value().count(QStringLiteral("pane.sidebar.width")) == 1);
        QCOMPARE(p.c.read(themeModeProvider.ref()).current(), ThemeMode::light);
        QCOMPARE(p.c.read(closeToTrayProvider.ref()).current(), false);
    }

    void failedUpdateCheckIsNotUpToDate()
    {
        Page p;
        UpdateSettings unreachable;
        unreachable.feedUrl = QUrl(QStringLiteral("http://127.0.0.1:9/appcast.xml"));
        // Shorter than the five seconds that QTRY_VERIFY waits by default, so a check that runs
        // into its time limit can still be seen to fail.
        unreachable.feedTimeout = std::chrono::milliseconds(2000);
        // Replaced before the section is built, so the button there works with these settings. The
        // settings are captured by value and do not depend on when the holder is made.
        p.c.overrideProvider(updateSettingsProvider.ref(), [unreachable] {
            return std::make_unique<state::StateHolder<UpdateSettings>>([unreachable](auto&) { return unreachable; });
        });
        p.shell->selectSection(S::appWindow);
        auto* button = p.shell->findChild<UpdateCheckButton*>();
        QTest::mouseClick(button, Qt::LeftButton);
        // The button is blocked while a check runs and must be usable again after the failure, as
        // the last check shows.
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(ostrim::testing::toastsIn(&p.window).contains(UpdateCheckButton::failedText()));
        QVERIFY(!ostrim::testing::toastsIn(&p.window).contains(UpdateCheckButton::upToDateText()));
        QVERIFY(button->isEnabled());
    }

    void mutedServersStorage_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("result");
        // The result is sorted and free of repeats whatever the order of the stored list.
        QTest::newRow("b then a stores a, b") << QStringList{"b"} << "a" << true << QStringList{"a", "b"};
        QTest::newRow("no repeat") << QStringList{"a", "b"} << "a" << true << QStringList{"a", "b"};
        // Removing a server that is not stored still tidies the list: b, a, b becomes a, b.
        QTest::newRow("stored repeats go") << QStringList{"b", "a", "b"} << "c" << false << QStringList{"a", "b"};
        QTest::newRow("last one unmuted") << QStringList{"a"} << "a" << false << QStringList{};
        // Capitals sort before small letters here, as "B" is 66 and "a" is 97; an alphabetical
        // order would put "a" first.
        QTest::newRow("by character codes") << QStringList{"a"} << "B" << true << QStringList{"B", "a"};
    }
    void mutedServersStorage()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, server);
        QFETCH(bool, muted);
        QFETCH(QStringList, result);
        QCOMPARE(MutedServersPanel::toggled(stored, server, muted), result);
    }

    void profileBodyComposition_data()
    {
        QTest::addColumn<QString>("avatar"); // "-": unknown
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QJsonObject>("body");
        // What the draft below should turn into: "  Ada " loses its outer blanks, a status text of
        // blanks becomes empty but keeps its key, offline is sent as 0, and the line break inside
        // the bio survives.
        const QJsonObject base{{"display_name", "Ada"}, {"status_text", ""}, {"status", 0}, {"bio", "line one\nline two"}};
        QJsonObject both = base;
        both.insert("avatar_url", "http://x/a.png");
        both.insert("banner_url", "http://x/b.png");
        QTest::newRow("no pictures known: no keys") << "-" << "-" << base;
        QTest::newRow("both pictures") << "http://x/a.png" << "http://x/b.png" << both;
    }
    void profileBodyComposition()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, banner);
        QFETCH(QJsonObject, body);
        ProfileDraft d{QStringLiteral("  Ada "), QStringLiteral("   "), UserStatus::offline, QStringLiteral("\n line one\nline two \n"), std::nullopt, std::nullopt};
        // For "-" the optional stays unset, and the key is then missing from the body instead of
        // being sent empty.
        if (avatar != QLatin1String("-")) {
            d.avatarUrl = avatar;
        }
        if (banner != QLatin1String("-")) {
            d.bannerUrl = banner;
        }
        QCOMPARE(profileBody(d), body);
    }

    void passwordCheckOrder_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("error"); // empty: passes
        QTest::newRow("short, repeated") << "abc" << "abc" << "Use at least 8 characters.";
        // Eight characters are long enough, so the only fault left to report is the difference.
        QTest::newRow("eight, last differs") << "abcdefgh" << "abcdefgX" << "The two new passwords do not match.";
        QTest::newRow("short and differing: mismatch first") << "abc" << "abd" << "The two new passwords do not match.";
        QTest::newRow("eight pass") << "abcdefgh" << "abcdefgh" << "";
        // Nothing is trimmed: nine characters against eight count as different.
        QTest::newRow("trailing blank must be repeated") << "abcdefgh " << "abcdefgh" << "The two new passwords do not match.";
    }
    void passwordCheckOrder()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(QString, error);
        // No error comes back as an unset optional, which is turned into the empty text that the
        // table uses for a pass.
        QCOMPARE(ChangePasswordDialog::checkNewPassword(password, repeated).value_or(QString()), error);
    }
};

// Supplies main() with an application object and runs the class. The include after it brings in
// moc's output, which is needed here because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(SettingsPageTest)
#include "tst_settings_page.moc"
