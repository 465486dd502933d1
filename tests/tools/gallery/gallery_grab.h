#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/grab_check.h"
#include "core/platform/image_loader.h"
#include "core/router/dialog_host.h"
#include "gallery.h"

namespace ostrim::test {

// Scrolls a section of one panel into view and grabs it with a little of the panel around
// it; why that is no picture of the section, or an empty string. `settle` lets the lists
// that build their rows as they come into view fill in after the scroll. `fromWindow` takes
// the picture from the window, for a section whose pieces stand on the window's layer above
// the views (toasts).
inline QString grabSection(const gallery::Gallery& gallery, bool light, const QString& title, const QString& file,
                           int settleMs = 0, bool fromWindow = false)
{
    QWidget* content = gallery.section(light, title);
    if (!content) {
        return QStringLiteral("%1: no section \"%2\"").arg(file, title);
    }
    QWidget* panel = light ? gallery.lightPanel() : gallery.darkPanel();
    auto* scroll = panel->findChild<QScrollArea*>();
    scroll->ensureWidgetVisible(content, 8, 8);
    scroll->horizontalScrollBar()->setValue(0);
    if (settleMs > 0) {
        QTest::qWait(settleMs);
    }
    return ostrim::test::grabView(content, file, fromWindow ? content->window() : panel, 8);
}

// Until the pictures the shown views asked for (avatars, icons, attachments) are in. Views
// ask for them as they paint, so they are first given a moment to paint.
inline bool picturesIn(int timeoutMs = 15000)
{
    QTest::qWait(100);
    return QTest::qWaitFor([] { return ImageLoader::shared().pendingCount() == 0; }, timeoutMs);
}

// Grabs the dialog open over a panel (the dialog with the scrim around it, or the whole
// panel), then closes it and waits until it is gone.
inline QString grabTopDialog(QWidget* panel, const QString& file, bool cropped = true)
{
    DialogHost* host = DialogHost::of(panel);
    if (!host || !host->topRoute()) {
        return file + QStringLiteral(": no dialog is open");
    }
    // What the dialog loads or lays out on its first turns shows in the picture.
    QTest::qWait(250);
    QPointer<QWidget> content = host->topRoute()->content();
    const QString failure = ostrim::test::grabView(content, file, panel, cropped ? 12 : -1);
    host->topRoute()->close();
    if (!QTest::qWaitFor([&content] { return !content; }, 5000)) {
        return file + QStringLiteral(": the dialog stayed after closing");
    }
    return failure;
}

} // namespace ostrim::test
