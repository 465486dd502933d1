// Grabs the stock widgets under both palettes to PNG files beside the test binary
// (theme_gallery_dark.png, theme_gallery_light.png, theme_gallery_side_by_side.png), so the
// stylesheet can be looked at. It checks that each grab shows the widgets, not one colour.
#include <QSignalSpy>
#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/theme/icons.h"
#include "core/a11y_check.h"
#include "core/grab_check.h"

using namespace ostrim;

namespace {

// Stock buttons take Space only; every button of the client acts on Return as well.
class ReturnClicks : public QObject {
public:
    using QObject::QObject;

protected:
    // Return is turned into click(), which emits the same signals as a mouse click and does
    // nothing on a disabled button. The cast to QAbstractButton is unchecked, so this filter may
    // be installed on buttons only. The keypad's Enter key is Key_Enter, which is passed on
    // untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            static_cast<QAbstractButton*>(watched)->click();
            // Returning true ends the event here, so the button's own key handling does not see
            // the same press a second time.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPushButton* button(const QString& text, const char* variant, bool enabled = true)
{
    auto* b = new QPushButton(text);
    // With autoDefault set, a focused QPushButton clicks on Return by itself, so it needs no
    // ReturnClicks filter. QToolButton has no such setting.
    b->setAutoDefault(true);
    // A null variant leaves the property unset. Stylesheet selectors on a property are evaluated
    // when the style is applied, so the property has to be in place before the caller attaches the
    // theme.
    if (variant) {
        b->setProperty("variant", variant);
    }
    b->setEnabled(enabled);
    return b;
}

// Builds one gallery without a palette, which the caller attaches afterwards. The returned root
// has no parent, so the caller must delete it or place it in another widget's layout. The widgets
// and layouts made here end up owned by root and are deleted with it.
QWidget* buildGallery()
{
    auto* root = new QWidget;
    // A plain child widget does not fill its own background by default, so inside the side-by-side
    // frame the parent's colour would show through.
    root->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Theme gallery"));
    AppTypography::apply(title, TextStyle::headlineMedium);
    column->addWidget(title);
    auto* body = new QLabel(QStringLiteral("Body medium text on the background. Secondary text below."));
    AppTypography::apply(body, TextStyle::bodyMedium);
    column->addWidget(body);
    auto* small = new QLabel(QStringLiteral("bodySmall in textSecondary · LABEL SMALL"));
    AppTypography::apply(small, TextStyle::bodySmall);
    column->addWidget(small);
    auto* tiny = new QLabel(QStringLiteral("LABEL SMALL IN TEXT MUTED"));
    AppTypography::apply(tiny, TextStyle::labelSmall);
    column->addWidget(tiny);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Raised"), nullptr));
    buttons->addWidget(button(QStringLiteral("Filled"), "filled"));
    buttons->addWidget(button(QStringLiteral("Outlined"), "outlined"));
    buttons->addWidget(button(QStringLiteral("Text"), "text"));
    buttons->addWidget(button(QStringLiteral("Danger"), "danger"));
    buttons->addWidget(button(QStringLiteral("Disabled"), nullptr, false));
    auto* tool = new QToolButton;
    tool->setIcon(Icons::icon(QStringLiteral("tune_rounded"), HalvoColors::dark().textSecondary, 16));
    tool->setToolTip(QStringLiteral("Settings"));
    // The button shows only an icon, so assistive technology has no text to read and the tooltip
    // serves as its name.
    tool->setAccessibleName(tool->toolTip());
    tool->installEventFilter(new ReturnClicks(tool));
    buttons->addWidget(tool);
    buttons->addStretch();
    column->addLayout(buttons);

    auto* form = new QFormLayout;
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Placeholder in textMuted"));
    // Given a string, addRow makes a label whose buddy is the field, and Qt derives the field's
    // accessible name from it. The slider and the text edit below have no such label and are named
    // by hand.
    form->addRow(QStringLiteral("Line edit"), edit);
    auto* filled = new QLineEdit(QStringLiteral("Typed text"));
    form->addRow(QStringLiteral("Filled"), filled);
    auto* focused = new QLineEdit(QStringLiteral("Focused field"));
    form->addRow(QStringLiteral("Focused"), focused);
    auto* error = new QLineEdit(QStringLiteral("Field with an error"));
    error->setProperty("error", true);
    form->addRow(QStringLiteral("Error"), error);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("System")});
    form->addRow(QStringLiteral("Combo"), combo);
    auto* spin = new QSpinBox;
    spin->setRange(0, 1000);
    spin->setValue(400);
    form->addRow(QStringLiteral("Spin box"), spin);
    column->addLayout(form);

    auto* checks = new QHBoxLayout;
    auto* on = new QCheckBox(QStringLiteral("Ticked"));
    on->setChecked(true);
    checks->addWidget(on);
    checks->addWidget(new QCheckBox(QStringLiteral("Not ticked")));
    auto* off = new QCheckBox(QStringLiteral("Disabled"));
    off->setEnabled(false);
    checks->addWidget(off);
    auto* r1 = new QRadioButton(QStringLiteral("Radio on"));
    // Radio buttons with the same parent exclude each other. Both end up as children of root
    // through the layouts, so exactly one of them is on.
    r1->setChecked(true);
    checks->addWidget(r1);
    checks->addWidget(new QRadioButton(QStringLiteral("Radio off")));
    checks->addStretch();
    column->addLayout(checks);

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    slider->setAccessibleName(QStringLiteral("Volume"));
    column->addWidget(slider);
    auto* progress = new QProgressBar;
    progress->setValue(60);
    progress->setTextVisible(false);
    column->addWidget(progress);

    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Overview"));
    tabs->addTab(QStringLiteral("Members"));
    tabs->addTab(QStringLiteral("Roles"));
    column->addWidget(tabs);

    auto* lower = new QHBoxLayout;
    auto* list = new QListWidget;
    // Thirty rows do not fit into the fixed height of 110, so the list has to scroll. Rows count
    // from 0 but their labels from 1, so setCurrentRow(1) selects "List row 2".
    for (int i = 0; i < 30; ++i) {
        list->addItem(QStringLiteral("List row %1").arg(i + 1));
    }
    list->setCurrentRow(1);
    list->setFixedHeight(110);
    lower->addWidget(list);
    auto* text = new QTextEdit;
    text->setPlainText(QStringLiteral("A text edit with several lines.\nSecond line.\nThird line."));
    text->setFixedHeight(110);
    text->setAccessibleName(QStringLiteral("Notes"));
    lower->addWidget(text);
    column->addLayout(lower);

    // The menu is a popup window of its own and stays out of the layout, but as a child of root it
    // is deleted with it. The property hands it to the test as a QObject pointer, which is cast
    // back to QMenu there.
    auto* menu = new QMenu(root);
    menu->addAction(QStringLiteral("Copy ID"));
    menu->addAction(QStringLiteral("Mark as read"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Leave server"));
    root->setProperty("galleryMenu", QVariant::fromValue<QObject*>(menu));
    root->resize(620, 660);
    focused->setObjectName(QStringLiteral("focused"));
    return root;
}

// The widget must already be shown: the callers wait for its window to be exposed, so that style
// and layout are applied before the grab.
void grabTo(QWidget* w, const QString& name)
{
    OSTRIM_VERIFY_NAMED(w);
    OSTRIM_VERIFY_GRAB(test::grabView(w, name));
}

} // namespace

class ThemeGalleryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grabBothPalettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void grabBothPalettes()
    {
        QFETCH(bool, dark);
        const HalvoColors& colors = dark ? HalvoColors::dark() : HalvoColors::light();
        QWidget* gallery = buildGallery();
        AppTheme::attach(gallery, colors);
        gallery->show();
        QVERIFY(QTest::qWaitForWindowExposed(gallery));
        // Focus is set once the window is on screen, and the queued events are then processed so
        // that the resulting repaint comes before the grab.
        gallery->findChild<QLineEdit*>(QStringLiteral("focused"))->setFocus();
        QCoreApplication::processEvents();
        grabTo(gallery, dark ? QStringLiteral("theme_gallery_dark.png") : QStringLiteral("theme_gallery_light.png"));

        auto* menu = qobject_cast<QMenu*>(gallery->property("galleryMenu").value<QObject*>());
        // popup() returns at once, whereas exec() would block the test until the menu was closed.
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        grabTo(menu, dark ? QStringLiteral("theme_menu_dark.png") : QStringLiteral("theme_menu_light.png"));
        menu->hide();
        // Takes the menu along, so the next palette starts from newly built widgets.
        delete gallery;
    }

    void grabSideBySide()
    {
        // The frame stands on the stack and becomes the parent of both galleries through its
        // layout, so they need no delete.
        QWidget frame;
        auto* row = new QHBoxLayout(&frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        QWidget* left = buildGallery();
        QWidget* right = buildGallery();
        row->addWidget(left);
        row->addWidget(right);
        // Each half gets its own palette, so two themes have to hold side by side within one
        // window.
        AppTheme::attach(left, HalvoColors::dark());
        AppTheme::attach(right, HalvoColors::light());
        // Twice the 620 of a single gallery; with no margins or spacing, each half gets the width
        // it has when grabbed alone.
        frame.resize(1240, 660);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        grabTo(&frame, QStringLiteral("theme_gallery_side_by_side.png"));
    }
};

// Widgets need a QApplication, which this macro creates because QtWidgets is included.
QTEST_MAIN(ThemeGalleryTest)
#include "tst_theme_gallery.moc"
