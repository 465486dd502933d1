#pragma once

#include <memory>

#include <QSize>
#include <QWidget>

#include "core/state/container.h"
#include "core/voice_room/voice_room.h"

namespace ostrim {

class ScreenShareVideo;

namespace detail {

// The first share: its video on black with rounded corners, the brightness and full-screen
// controls at the top right and its label at the bottom left.
class ShareBox : public QWidget {
public:
    explicit ShareBox(QWidget* parent = nullptr) : QWidget(parent) {}
    QWidget* video = nullptr;
    QWidget* topRight = nullptr;
    QWidget* label = nullptr;
    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A share over the whole window, on black.
class FullscreenShare : public QWidget {
public:
    FullscreenShare(state::Container& container, std::shared_ptr<voice::VideoTrack> track);
    QSize sizeHint() const override { return QSize(100000, 100000); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ScreenShareVideo* _video;
    QWidget* _corner;
};

} // namespace detail

} // namespace ostrim
