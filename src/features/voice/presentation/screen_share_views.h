#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/state_holder.h"
#include "core/voice_room/screen_capture.h"
#include "core/voice_room/voice_room.h"

class QAbstractButton;

namespace ostrim {

namespace detail {
class ThinSlider;
class TextLabel;
class OverlayGlyphButton;
class IconButton;
} // namespace detail
template <class T>
class DesktopSelect;

// Lists what can be shared: the screens, then (where the platform can) the windows.
using CaptureSourceLister = std::function<QCoro::Task<QList<voice::CaptureSource>>()>;
QCoro::Task<QList<voice::CaptureSource>> listShareableSources();
inline const state::StateProvider<CaptureSourceLister> captureSourceListerProvider{
    [](auto&) { return CaptureSourceLister(listShareableSources); }};

// Opens the picker; the chosen source's id, or none when it closes without a choice.
QCoro::Task<std::optional<QString>> showScreenSourcePicker(QWidget* context, state::Container& container);

// A share's picture, fitted inside the box without cropping and dimmed by the brightness
// setting (a black layer of 1 − brightness that lets the pointer through).
class ScreenShareVideo : public QWidget {
    Q_OBJECT
public:
    ScreenShareVideo(state::Container& container, std::shared_ptr<voice::VideoTrack> track, QWidget* parent = nullptr);
    const std::shared_ptr<voice::VideoTrack>& track() const { return _track; }
    // The black layer's opacity now; 0 draws none.
    double dimOpacity() const;
    // Where the picture is drawn inside the box.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    state::Container& _container;
    std::shared_ptr<voice::VideoTrack> _track;
    state::Watch _brightness;
};

// The brightness setting as a slider from 0.5 to 1.0.
class ScreenShareBrightnessSlider : public QWidget {
    Q_OBJECT
public:
    ScreenShareBrightnessSlider(double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);
    void setValue(double value);
    detail::ThinSlider* slider() const { return _slider; }

private:
    detail::ThinSlider* _slider;
};

// A small dark box: a brightness button that unfolds the slider and the percentage.
class ScreenShareBrightnessControl : public QWidget {
    Q_OBJECT
public:
    explicit ScreenShareBrightnessControl(state::Container& container, QWidget* parent = nullptr);
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* button() const;
    ScreenShareBrightnessSlider* slider() const { return _slider; }
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    state::Container& _container;
    bool _expanded = false;
    detail::OverlayGlyphButton* _button = nullptr;
    ScreenShareBrightnessSlider* _slider = nullptr;
    detail::TextLabel* _percent = nullptr;
    state::Watch _watch;
};

// The resolution and the frame rate of shares, side by side.
class ScreenShareQualityControls : public QWidget {
    Q_OBJECT
public:
    explicit ScreenShareQualityControls(state::Container& container, QWidget* parent = nullptr);
    DesktopSelect<int>* resolutionSelect() const { return _resolution; }
    DesktopSelect<int>* frameRateSelect() const { return _frameRate; }

private:
    void refresh();

    state::Container& _container;
    DesktopSelect<int>* _resolution;
    DesktopSelect<int>* _frameRate;
    state::Watch _watch;
};

namespace detail {

// The picker's content: what can be shared, as tiles, with the quality below.
class ScreenSourcePicker : public QWidget {
    Q_OBJECT
public:
    explicit ScreenSourcePicker(state::Container& container, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    const QList<voice::CaptureSource>& sources() const { return _sources; }
    QAbstractButton* refreshButton() const;
    QAbstractButton* cancelButton() const { return _cancel; }
    QList<QWidget*> tiles() const { return _tiles; }
    QString bodyText() const;

    QCoro::Task<> _load();
    QSize sizeHint() const override { return QSize(720, 520); }

Q_SIGNALS:
    void chosen(const QString& sourceId);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildBody();
    void layoutTiles();

    state::Container& _container;
    QList<voice::CaptureSource> _sources;
    bool _loading = true;
    std::optional<QString> _error;
    quint64 _loads = 0;
    IconButton* _refresh;
    QAbstractButton* _cancel;
    QWidget* _bodyArea;
    QWidget* _body = nullptr;
    TextLabel* _message = nullptr;
    QList<QWidget*> _tiles;
};

} // namespace detail

} // namespace ostrim
