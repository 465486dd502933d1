#pragma once

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/theme/app_theme.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/tokens.h"

namespace ostrim::test {

// A shown, active window with one palette attached, for widgets that need a real window
// (focus reasons, popups, shortcuts, hit testing).
struct ThemedWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* layout = new QVBoxLayout(window.get());

    explicit ThemedWindow(const HalvoColors& colors = HalvoColors::dark(), QSize size = QSize(480, 320))
    {
        AppTheme::attach(window.get(), colors);
        window->resize(size);
    }

    template <class W>
    W* add(W* widget)
    {
        layout->addWidget(widget, 0, Qt::AlignLeft | Qt::AlignTop);
        return widget;
    }

    bool show()
    {
        layout->addStretch(1);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
};

// Runs the layout passes already asked for, and those they ask for in turn, so that what is
// measured or clicked next stands where the screen shows it. Layouts are posted events, not
// timers: nothing is waited for.
inline void settleLayouts() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

// The file dialog opened under `root` (the toolkit's own: the offscreen platform has no
// native one) once it shows, or nullptr when none does.
inline QFileDialog* shownFileDialog(QWidget* root)
{
    QFileDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] { return (dialog = root->findChild<QFileDialog*>()) && dialog->isVisible(); }, 5000);
    return shown ? dialog : nullptr;
}

// Chooses the file in the dialog and presses Return, as the user presses its Open button.
inline void chooseFile(QFileDialog* dialog, const QString& path)
{
    dialog->setDirectory(QFileInfo(path).absolutePath());
    dialog->selectFile(path);
    QTest::keyClick(dialog, Qt::Key_Return);
}

// A picture of one colour, saved as `path`.
inline bool savePicture(const QString& path, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture.save(path);
}

// What the window shows at a point of the widget (grabbing the widget alone would put it
// on a background of its own).
inline QColor pixelAt(QWidget* widget, QPoint pos)
{
    QWidget* window = widget->window();
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(pos.x() * dpr), int(pos.y() * dpr)));
}

// Colours drawn over a widget's background come out blended; compare loosely.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A translucent colour as it comes out painted over an opaque one.
inline QColor over(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    auto ch = [a](int t, int b) { return int(t * a + b * (1 - a) + 0.5); };
    return QColor(ch(top.red(), bottom.red()), ch(top.green(), bottom.green()), ch(top.blue(), bottom.blue()));
}

// The contrast ratio of two opaque colours (1 for equal colours, 21 for black on white), by
// their relative luminance.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of `after` stand out from the same pixel of `before` by at least `ratio`:
// a focus mark that is there to be seen changes a ring of pixels that much.
inline int pixelsStandingOut(const QImage& before, const QImage& after, double ratio = 3.0)
{
    int count = 0;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (contrastRatio(before.pixelColor(x, y), after.pixelColor(x, y)) >= ratio) {
                ++count;
            }
        }
    }
    return count;
}

// What the window shows over the widget.
inline QImage shownOver(QWidget* widget)
{
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

// Presses Tab on whatever has the focus until `target` has it (at most `limit` times), as a
// user reaching a control from the keyboard does.
inline bool tabTo(QWidget* target, int limit = 8)
{
    for (int i = 0; i < limit && !target->hasFocus(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : target->window(), Qt::Key_Tab);
    }
    return target->hasFocus();
}

// Where the focus is, as a person would see it: when OSTRIM_SCREENSHOT_DIR is set, the window
// grabbed in the dark and the light theme to "<name>-dark.png" and "<name>-light.png" there.
// The window keeps the dark theme afterwards; the focus stays where it is.
inline void grabInBothThemes(QWidget* window, const QString& name)
{
    const QString dir = qEnvironmentVariable("OSTRIM_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return;
    }
    for (bool light : {false, true}) {
        const HalvoColors& colors = light ? HalvoColors::light() : HalvoColors::dark();
        AppTheme::applyToApplication(colors);
        AppTheme::attach(window, colors);
        QTest::qWait(30); // the restyle repaints before the picture
        window->grab().save(dir + QLatin1Char('/') + name + (light ? QStringLiteral("-light.png") : QStringLiteral("-dark.png")));
    }
    AppTheme::applyToApplication(HalvoColors::dark());
    AppTheme::attach(window, HalvoColors::dark());
}

// Chooses an entry of a shown menu as a user does, so that the menu closes itself: a click
// on the entry, or Down until the entry is the active one and then Return.
inline void clickMenuEntry(QMenu* menu, QAction* entry)
{
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
}
inline bool keyToMenuEntry(QMenu* menu, QAction* entry)
{
    for (int i = 0; i <= menu->actions().size() && menu->activeAction() != entry; ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
    }
    if (menu->activeAction() != entry) {
        return false;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

// The text the tooltip of `widget` shows when the pointer rests on it, as its label reads
// it (rich text when it looks like markup); empty when no tooltip comes up.
inline QString shownToolTip(QWidget* widget, QPoint at = QPoint(4, 4))
{
    // The tip of an earlier call fades out a moment after it is hidden: it must not be read
    // as this one's.
    const auto tipShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible()) {
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor([&tipShown] { return !tipShown(); }, 5000)) {
        qWarning("an earlier tooltip stayed on screen");
    }
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    QString shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* label = qobject_cast<QLabel*>(w);
        if (label && w->inherits("QTipLabel") && w->isVisible()) {
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich) {
                QTextDocument document;
                document.setHtml(label->text());
                shown = document.toPlainText();
            } else {
                shown = label->text();
            }
        }
    }
    QToolTip::hideText();
    return shown;
}

// Reduced motion for the scope of a test, so state changes land at once.
struct ReducedMotion {
    explicit ReducedMotion(bool on = true) : before(Motion::reducedMotion()) { Motion::setReducedMotion(on); }
    ~ReducedMotion() { Motion::setReducedMotion(before); }
    bool before;
};

} // namespace ostrim::test
