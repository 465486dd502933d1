/*
 * Lays out a shared screen's picture on black, either as a rounded box among other content or
 * across a full window. Both widgets place their children by hand on resize, the video first and
 * the controls raised over it.
 */
#include "features/voice/presentation/shown_share.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegion>

#include <utility>

#include "core/router/dialog_host.h"
#include "features/voice/presentation/screen_share_views.h"
#include "features/voice/presentation/overlay_glyph_button.h"
#include "shared/widgets/rounded_shapes.h"

namespace ostrim::detail {

// The child pointers may be null and are skipped then. A child set or changed after the last
// resize stays unplaced until this runs again.
void ShareBox::place()
{
    if (video) {
        video->setGeometry(rect());
    }
    if (topRight) {
        topRight->adjustSize();
        topRight->move(width() - topRight->width() - 10, 10);
        topRight->raise();
    }
    if (label) {
        label->adjustSize();
        label->move(10, height() - label->height() - 10);
        label->raise();
    }
}

void ShareBox::resizeEvent(QResizeEvent*)
{
    // The mask clips child widgets as well, so the video, which fills the box, gets round corners
    // too.
    setMask(QRegion(roundedPath(QRectF(rect()), 10).toFillPolygon().toPolygon()));
    place();
}

void ShareBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

FullscreenShare::FullscreenShare(state::Container& container, std::shared_ptr<voice::VideoTrack> track)
{
    setObjectName(QStringLiteral("fullscreenShare"));
    _video = new ScreenShareVideo(container, std::move(track), this);
    _corner = new QWidget(this);
    auto* row = new QHBoxLayout(_corner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ScreenShareBrightnessControl(container, _corner), 0, Qt::AlignVCenter);
    auto* exit = new OverlayGlyphButton(QStringLiteral("fullscreen_exit"), 26, Qt::white, true, QStringLiteral("Exit full screen"), _corner);
    connect(exit, &QAbstractButton::clicked, this, [this] {
        // Outside a dialog route the lookup gives null and the click does nothing.
        if (DialogRoute* route = dialogRouteOf(this)) {
            route->close();
        }
    });
    row->addWidget(exit);
}

void FullscreenShare::resizeEvent(QResizeEvent*)
{
    _video->setGeometry(rect());
    _corner->adjustSize();
    // With a width of 1000 and controls 80 wide, x is 904, leaving 16 px at the right.
    _corner->move(width() - _corner->width() - 16, 16);
    _corner->raise();
}

void FullscreenShare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

} // namespace ostrim::detail
