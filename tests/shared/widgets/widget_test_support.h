#pragma once

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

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
inline QString shownToolTip(QWidget* widget)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), widget->mapToGlobal(QPoint(4, 4)));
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
