/*
 * Draws the widgets around a screen share: the shared picture with its dimming, the brightness and
 * quality controls, and the dialog that picks a source. Brightness and quality live in the
 * container's providers: a control writes its change there, and its watch brings the value back
 * through refresh(), so controls on one container agree. The picker loads its sources
 * asynchronously, rebuilds its body for each state (loading, failure, empty, tiles) and reports
 * the choice by signal, which showScreenSourcePicker() turns into the dialog's result.
 */
#include "features/voice/presentation/screen_share_views.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/router/dialog_host.h"
#include "core/theme/icons.h"
#include "features/voice/presentation/thin_slider.h"
#include "features/voice/presentation/overlay_glyph_button.h"
#include "features/voice/voice_settings.h"
#include "features/voice/window_list.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/desktop_select.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/text_escaping.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kTileMaxWidth = 220;
constexpr int kTileGap = 12;

QColor white(double alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

QColor black(double alpha)
{
    QColor c(Qt::black);
    c.setAlphaF(alpha);
    return c;
}

QString typeGlyph(voice::CaptureSource::Type type)
{
    return type == voice::CaptureSource::Type::screen ? QStringLiteral("desktop_windows") : QStringLiteral("web_asset");
}

// One source: its picture fitted on black (or its kind's icon), then its name.
class SourceTile : public QWidget {
public:
    SourceTile(const voice::CaptureSource& source, std::function<void()> onChosen, QWidget* parent)
        : QWidget(parent), _source(source), _onChosen(std::move(onChosen))
    {
        detail::repaintOnThemeChange(this);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent() asks
        // underMouse() and would otherwise show a stale highlight.
        setAttribute(Qt::WA_Hover);
        if (!source.thumbnail.isEmpty()) {
            // Bytes that cannot be decoded leave the image null, and the tile then shows its
            // kind's icon as if there were no thumbnail.
            _picture.loadFromData(source.thumbnail);
        }
        setAccessibleName(shownName());
        setToolTip(detail::plainToolTip(shownName()));
    }

    QString shownName() const
    {
        if (!_source.name.isEmpty()) {
            return _source.name;
        }
        return _source.type == voice::CaptureSource::Type::screen ? QStringLiteral("Screen") : QStringLiteral("Window");
    }
    bool showsPicture() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half a pixel in on each side, so the border's one-pixel line falls on whole pixels
        // instead of blurring over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setClipPath(detail::roundedPath(QRectF(rect()), 8));
        p.fillRect(rect(), c.background);
        const int captionHeight = 30;
        const QRectF picture(0, 0, width(), height() - captionHeight);
        p.fillRect(picture, Qt::black);
        if (!_picture.isNull()) {
            // A 320 by 180 thumbnail in a space of 220 by 121 becomes about 215 by 121, with a
            // narrow black strip left and right.
            const QSizeF fitted = QSizeF(_picture.size()).scaled(picture.size(), Qt::KeepAspectRatio);
            const QRectF target(picture.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            p.drawImage(target, _picture);
        } else {
            Icons::paint(p, QRectF(picture.center() - QPointF(20, 20), QSizeF(40, 40)), typeGlyph(_source.type), white(0.24));
        }
        if (underMouse()) {
            p.fillRect(picture, white(0.06));
        }
        const QRectF caption(10, height() - captionHeight, width() - 20, captionHeight);
        Icons::paint(p, QRectF(caption.left(), caption.center().y() - 7, 14, 14), typeGlyph(_source.type), c.textSecondary);
        p.setFont(AppTypography::font(TextStyle::bodySmall));
        p.setPen(c.textPrimary);
        // Leaves out the 14 pixels of the icon and a gap of 6.
        const QRectF text = caption.adjusted(20, 0, 0, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(shownName(), Qt::ElideRight, int(text.width())));
        // The clip kept the fills and the picture inside the rounded corners. It ends before the
        // border is drawn, or the line would be trimmed along the curves.
        p.setClipping(false);
        p.setPen(QPen(underMouse() ? c.accent : white(0.12), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 8, 8);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the tile chooses nothing, so a press can be taken back by sliding
        // away. The callback comes last, as it may close the dialog that holds this tile.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onChosen) {
            _onChosen();
        }
    }

private:
    voice::CaptureSource _source;
    std::function<void()> _onChosen;
    QImage _picture;
};

// Encodes a picture as PNG, the form in which a source carries its thumbnail and SourceTile reads
// it. A null picture gives empty bytes, which the tile answers with an icon. Smaller pictures are
// scaled up as well: a square one comes out as 180 by 180, whatever its size.
QByteArray thumbnailOf(const QPixmap& picture)
{
    QByteArray png;
    if (picture.isNull()) {
        return png;
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.scaled(320, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
    return png;
}

} // namespace

// Puts the windows after the sources the capture layer lists. Nothing is awaited, so the whole
// list is built in one go on the calling thread, which has to be the GUI thread because of the
// pixmaps.
QCoro::Task<QList<voice::CaptureSource>> listShareableSources()
{
    QList<voice::CaptureSource> sources = voice::listCaptureSources();
    QScreen* screen = QGuiApplication::primaryScreen();
    for (const win::TopLevelWindow& w : win::listTopLevelWindows()) {
        voice::CaptureSource source;
        source.id = voice::windowSourceId(quintptr(w.handle));
        source.name = QString::fromStdString(w.title);
        source.type = voice::CaptureSource::Type::window;
        // Without a primary screen the windows are still listed, only without a thumbnail.
        if (screen) {
            source.thumbnail = thumbnailOf(screen->grabWindow(WId(w.handle)));
        }
        sources.append(source);
    }
    co_return sources;
}

// ---- ScreenShareVideo ----

ScreenShareVideo::ScreenShareVideo(state::Container& container, std::shared_ptr<voice::VideoTrack> track, QWidget* parent)
    : QWidget(parent), _container(container), _track(std::move(track))
{
    // Tells Qt not to clear the widget before painting, so paintEvent() must cover every pixel
    // itself; it does so by filling the whole area with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (_track) {
        // update() only asks for a repaint, and Qt merges requests that come close together, so
        // frames arriving faster than the widget paints do not pile up.
        connect(_track.get(), &voice::VideoTrack::frameReceived, this, qOverload<>(&QWidget::update));
    }
    _brightness = container.watch(screenShareBrightnessProvider.ref(), [this] { update(); });
}

double ScreenShareVideo::dimOpacity() const
{
    const double b = _container.read(screenShareBrightnessProvider.ref()).value();
    return b >= 1.0 ? 0.0 : 1.0 - b;
}

// Where the frame lands when fitted and centred: 1920 by 1080 in a widget of 800 by 600 becomes
// 800 by 450, starting 75 from the top. Empty while there is no track or no frame.
QRectF ScreenShareVideo::pictureRect() const
{
    const QImage frame = _track ? _track->latestFrame() : QImage();
    if (frame.isNull()) {
        return {};
    }
    const QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ScreenShareVideo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (_track) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(pictureRect(), _track->latestFrame());
    }
    if (const double dim = dimOpacity(); dim > 0) {
        p.fillRect(rect(), black(dim));
    }
}

// ---- brightness ----

ScreenShareBrightnessSlider::ScreenShareBrightnessSlider(double value, std::function<void(double)> onChanged,
                                                         QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The range ends at 0.5, so from here the picture can be darkened by half at most.
    _slider = new detail::ThinSlider(0.5, 1.0, value, std::move(onChanged), this);
    _slider->setAccessibleName(QStringLiteral("Screen share brightness"));
    layout->addWidget(_slider);
}

void ScreenShareBrightnessSlider::setValue(double value) { _slider->setRealValue(value); }

ScreenShareBrightnessControl::ScreenShareBrightnessControl(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 8, 2);
    row->setSpacing(6);
    _button = new detail::OverlayGlyphButton(QStringLiteral("brightness_high"), 20, Qt::white, false,
                                      QStringLiteral("Screen share brightness"), this);
    connect(_button, &QAbstractButton::clicked, this, [this] { setExpanded(!_expanded); });
    row->addWidget(_button);
    // The slider's callback holds the container and not this control, so the container has to
    // outlive the slider.
    state::Container* c = &container;
    _slider = new ScreenShareBrightnessSlider(container.read(screenShareBrightnessProvider.ref()).value(),
                                              [c](double v) { setScreenShareBrightness(*c, v); }, this);
    _slider->setFixedWidth(120);
    row->addWidget(_slider);
    _percent = new detail::TextLabel(TextStyle::labelSmall, nullptr, this);
    _percent->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
    row->addWidget(_percent);
    _watch = container.watch(screenShareBrightnessProvider.ref(), [this] { refresh(); });
    // Brings the glyph, the visibility and the percentage into line before any change is reported.
    refresh();
}

QAbstractButton* ScreenShareBrightnessControl::button() const { return _button; }

QString ScreenShareBrightnessControl::percentText() const
{
    // Rounded, not cut off: 0.57 * 100 comes out just under 57 in floating point and would read as
    // 56%.
    return QString::number(std::lround(_container.read(screenShareBrightnessProvider.ref()).value() * 100)) +
           QLatin1Char('%');
}

void ScreenShareBrightnessControl::setExpanded(bool expanded)
{
    _expanded = expanded;
    refresh();
}

// Sets every part from the stored brightness and _expanded, so a click and a change made elsewhere
// end in the same picture.
void ScreenShareBrightnessControl::refresh()
{
    const double b = _container.read(screenShareBrightnessProvider.ref()).value();
    _button->setGlyph(b >= 1.0 ? QStringLiteral("brightness_high") : QStringLiteral("brightness_medium"),
                      _expanded ? QStringLiteral("Hide brightness") : QStringLiteral("Screen share brightness"));
    _slider->setVisible(_expanded);
    _slider->setValue(b);
    _percent->setVisible(_expanded);
    _percent->setText(percentText());
    // Hidden widgets take no room in the layout, so the dark box shrinks to the button when folded
    // and grows again when opened.
    adjustSize();
}

void ScreenShareBrightnessControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(black(0.54));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---- quality ----

ScreenShareQualityControls::ScreenShareQualityControls(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    // The selects carry the enum values as int; the callbacks below cast them back. They start
    // with no selection, and refresh() at the end fills in the stored one.
    QList<SelectOption<int>> resolutions;
    for (ScreenShareResolution r : allScreenShareResolutions()) {
        resolutions.append({int(r), labelOf(r)});
    }
    QList<SelectOption<int>> rates;
    for (ScreenShareFrameRate f : allScreenShareFrameRates()) {
        rates.append({int(f), labelOf(f)});
    }
    state::Container* c = &container;
    _resolution = new DesktopSelect<int>(
        resolutions, std::nullopt,
        [c](const int& r) {
            // Starts from the quality stored at this moment and replaces the resolution alone, so
            // a frame rate chosen in between is kept.
            setScreenShareQuality(*c, c->read(screenShareQualityProvider.ref()).value().withResolution(ScreenShareResolution(r)));
        },
        110, QStringLiteral("Select…"), this);
    _frameRate = new DesktopSelect<int>(
        rates, std::nullopt,
        [c](const int& f) {
            setScreenShareQuality(*c, c->read(screenShareQualityProvider.ref()).value().withFrameRate(ScreenShareFrameRate(f)));
        },
        100, QStringLiteral("Select…"), this);
    // Each announces what it sets, with the option it shows as its value.
    setControlLabel(_resolution, QStringLiteral("Resolution"));
    setControlLabel(_frameRate, QStringLiteral("Frame rate"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(_resolution);
    row->addWidget(_frameRate);
    _watch = container.watch(screenShareQualityProvider.ref(), [this] { refresh(); });
    refresh();
}

void ScreenShareQualityControls::refresh()
{
    const ScreenShareQuality q = _container.read(screenShareQualityProvider.ref()).value();
    _resolution->setValue(int(q.resolution));
    _frameRate->setValue(int(q.frameRate));
}

// ---- picker ----

namespace detail {

ScreenSourcePicker::ScreenSourcePicker(state::Container& container, QWidget* parent)
    : QWidget(parent), _container(container)
{
    repaintOnThemeChange(this);
    setFixedSize(720, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new GlyphView(QStringLiteral("screen_share"), 20, &HalvoColors::accent, QSize(22, 22)));
    header->addWidget(new TextLabel(QStringLiteral("Choose what to share"), TextStyle::titleMedium));
    header->addStretch(1);
    _refresh = new IconButton(QStringLiteral("refresh"), 18, &HalvoColors::textSecondary, QSize(28, 28),
                              QStringLiteral("Refresh"));
    connect(_refresh, &QAbstractButton::clicked, this, [this] { _load(); });
    header->addWidget(_refresh);
    column->addLayout(header);

    _bodyArea = new QWidget;
    auto* bodyLayout = new QVBoxLayout(_bodyArea);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_bodyArea, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new GlyphView(QStringLiteral("high_quality"), 18, &HalvoColors::textSecondary, QSize(20, 20)));
    footer->addWidget(new TextLabel(QStringLiteral("Quality"), TextStyle::bodySmall, &HalvoColors::textSecondary));
    // Writes each choice to the settings at once, so Cancel closes the dialog without undoing a
    // changed quality.
    footer->addWidget(new ScreenShareQualityControls(container));
    footer->addStretch(1);
    auto* cancel = new KitButton(QStringLiteral("Cancel"), ButtonKind::outlined);
    connect(cancel, &QAbstractButton::clicked, this, &ScreenSourcePicker::cancelled);
    _cancel = cancel;
    footer->addWidget(cancel);
    column->addLayout(footer);

    // Comes last, as rebuilding the body uses _refresh and _bodyArea.
    rebuildBody();
    _load();
}

QAbstractButton* ScreenSourcePicker::refreshButton() const { return _refresh; }

// Empty while loading and while tiles are shown, as rebuildBody() sets _message only for a failure
// or an empty list.
QString ScreenSourcePicker::bodyText() const { return _message ? _message->text() : QString(); }

QCoro::Task<> ScreenSourcePicker::_load()
{
    // The picker may be deleted while the lister is awaited, yet this coroutine still resumes.
    // After the await the guard is checked before any member is read.
    QPointer<ScreenSourcePicker> self(this);
    // Numbers the loads so that only the latest may change the picker: if load 2 starts while load
    // 1 is waiting, load 1 finds _loads at 2 and drops its answer.
    const quint64 mine = ++_loads;
    _loading = true;
    _error.reset();
    rebuildBody();
    const CaptureSourceLister lister = _container.read(captureSourceListerProvider.ref()).value();
    QList<voice::CaptureSource> sources;
    std::optional<QString> failure;
    try {
        sources = co_await lister();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self || self->_loads != mine) {
        co_return;
    }
    _loading = false;
    _error = failure;
    // A failure leaves the former list in _sources, but rebuildBody() looks at _error first and
    // shows the message instead of the old tiles.
    if (!failure) {
        _sources = sources;
    }
    rebuildBody();
}

void ScreenSourcePicker::rebuildBody()
{
    _refresh->setEnabled(!_loading);
    // Takes the message and the tiles with it, so the pointers to them are cleared right after.
    // The refresh button lies outside the body, so a click on it never deletes its own sender.
    delete _body;
    _message = nullptr;
    _tiles.clear();
    _body = new QWidget(_bodyArea);
    _bodyArea->layout()->addWidget(_body);
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    if (_loading) {
        column->addWidget(new ProgressSpinner(28, 3), 0, Qt::AlignCenter);
        return;
    }
    if (_error || _sources.isEmpty()) {
        column->addStretch(1);
        if (_error) {
            column->addWidget(new GlyphView(QStringLiteral("error_outline"), 40, &HalvoColors::danger, QSize(44, 44)), 0,
                              Qt::AlignHCenter);
        }
        _message = new TextLabel(_error ? QStringLiteral("Could not list screens.\n") + *_error
                                        : QStringLiteral("No screens or windows found."),
                                 TextStyle::bodyMedium, _error ? &HalvoColors::textPrimary : &HalvoColors::textSecondary);
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        column->addWidget(_message);
        column->addStretch(1);
        return;
    }
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("sourceGrid"));
    for (const voice::CaptureSource& source : _sources) {
        // Copied for the callback, since `source` refers into _sources, which a later load
        // replaces.
        const QString id = source.id;
        QPointer<ScreenSourcePicker> self(this);
        _tiles.append(new SourceTile(source, [self, id] {
            if (self) {
                Q_EMIT self->chosen(id);
            }
        }, grid));
    }
    column->addWidget(bareScrollArea(grid));
    layoutTiles();
}

// Places the tiles by hand, in as many columns as fit at full width, and runs again at each
// resize. With a body 688 wide, the width is 686, which gives 698 / 232 = 3 columns of 220 by 151.
void ScreenSourcePicker::layoutTiles()
{
    if (_tiles.isEmpty()) {
        return;
    }
    QWidget* grid = _tiles.first()->parentWidget();
    const int width = std::max(1, _bodyArea->width() - 2);
    // n tiles need only n - 1 gaps, so one gap is added to the width before dividing. A very
    // narrow body still gets one column.
    const int columns = std::max(1, (width + kTileGap) / (kTileMaxWidth + kTileGap));
    const int tileWidth = std::min(kTileMaxWidth, (width - kTileGap * (columns - 1)) / columns);
    const int tileHeight = tileWidth * 11 / 16;
    for (int i = 0; i < _tiles.size(); ++i) {
        // With 3 columns, tile 4 lands in column 1 of row 1, both counted from 0.
        const int col = i % columns;
        const int row = i / columns;
        _tiles[i]->setGeometry(col * (tileWidth + kTileGap), row * (tileHeight + kTileGap), tileWidth, tileHeight);
    }
    // Rounded up, so a part-filled row counts: 7 tiles in 3 columns make 3 rows, 3 * 151 + 2 * 12
    // = 477 high. The grid has no layout to report its size, so without this minimum the scroll
    // area would not know how far to scroll.
    const int rows = (int(_tiles.size()) + columns - 1) / columns;
    grid->setMinimumHeight(rows * tileHeight + (rows - 1) * kTileGap);
}

void ScreenSourcePicker::resizeEvent(QResizeEvent*) { layoutTiles(); }

void ScreenSourcePicker::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    detail::paintRoundedBox(p, QRectF(rect()), c.surface, c.border, 12);
}

} // namespace detail

// Shows the picker as a dialog and waits for it to close. The result is empty when no source was
// chosen, and callers must check for that: CallScreenShare::toggle() accepts an empty source too
// and would still start a share.
QCoro::Task<std::optional<QString>> showScreenSourcePicker(QWidget* context, state::Container& container)
{
    auto* picker = new detail::ScreenSourcePicker(container);
    QObject::connect(picker, &detail::ScreenSourcePicker::chosen, picker, [picker](const QString& id) {
        // Looked up at the click, as the picker belongs to no dialog yet when the signals are
        // connected.
        if (DialogRoute* route = dialogRouteOf(picker)) {
            route->close(id);
        }
    });
    QObject::connect(picker, &detail::ScreenSourcePicker::cancelled, picker, [picker] {
        if (DialogRoute* route = dialogRouteOf(picker)) {
            route->close();
        }
    });
    const QVariant result = co_await showDialog(context, picker);
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return result.toString();
}

} // namespace ostrim
