/*
 * Offers a new version in a dialog and, on request, downloads, verifies and starts its installer.
 * showUpdateDialog() keeps one such dialog open at a time and completes when it closes. Inside it,
 * startUpdate() drives the run as a coroutine that writes `_state`, and render() turns `_state`
 * into texts and visible parts. The dialog may be closed or deleted while the run waits, so the
 * run holds its own copies of what it needs and asks after each wait whether it still counts; a
 * shared cancel token links the two.
 */
#include "features/update/presentation/update_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

#include "core/logging/log_categories.h"
#include "core/router/dialog_host.h"
#include "core/state/container.h"
#include "core/theme/app_typography.h"
#include "core/theme/icons.h"
#include "core/update/update_service.h"
#include "core/version/version.h"
#include "shared/widgets/color_math.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/rounded_shapes.h"
#include "shared/widgets/theme_change.h"

namespace ostrim {

namespace {

constexpr int kMaxWidth = 460;
constexpr int kInset = 28;
constexpr qreal kRadius = 16;

const char* const kNoPlace = "Could not find a place to save the update.";
const char* const kDownloadFailed = "Download failed. Check your connection and try again.";
const char* const kCouldNotStart = "Could not start the installer.";

// The rocket in its tinted tile at the head of the dialog.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Colours are looked up at each painting, so a theme change needs no more than the repaint
        // requested in the constructor.
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(detail::withAlphaScaled(c.accent, 0.15));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        Icons::paint(p, QRectF(10, 10, 24, 24), QStringLiteral("rocket_launch"), c.accent);
    }
};

// An 8 px bar: the track in the background colour, filled in accent up to the fraction.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Values outside 0 to 1 are clamped, so the fill cannot run past the track.
    void setFraction(double f)
    {
        _fraction = std::clamp(f, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        // At the fixed height of 8 px this gives 4, which makes the ends of the bar half circles.
        const qreal r = std::min(8.0, track.height() / 2);
        p.setBrush(c.background);
        p.drawRoundedRect(track, r, r);
        if (_fraction > 0) {
            // A small fraction is narrower than its own rounded ends: 1% of a 404 px track is
            // about 4 px. Clipping to the track's outline keeps such a sliver inside the round
            // left end.
            p.setClipPath(detail::roundedPath(track, r));
            p.setBrush(c.accent);
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * _fraction, track.height()), r, r);
        }
    }

private:
    double _fraction = 0;
};

// The danger-tinted box that holds the last failure.
class ErrorBox : public QWidget {
public:
    // The label is adopted through the layout, while the dialog keeps its own pointer to it to
    // change the text.
    explicit ErrorBox(QLabel* text, QWidget* parent = nullptr) : QWidget(parent)
    {
        detail::repaintOnThemeChange(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        row->addWidget(new detail::GlyphView(QStringLiteral("error_outline"), 18, &HalvoColors::danger, QSize(18, 18)),
                       0, Qt::AlignTop);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(detail::withAlphaScaled(HalvoColorsContext::colors(this).danger, 0.12));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// The filled start button, roomier than the kit's default (20 px across, 14 px down).
class StartButton : public detail::KitButton {
public:
    StartButton() : KitButton(QString(), detail::ButtonKind::filled) {}
    // The padding is 2 × 20 px across and 2 × 14 px down. The text width is rounded up so that a
    // fraction of a pixel cannot cut it off: 80.3 px becomes 81, plus 40 makes 121.
    QSize sizeHint() const override
    {
        const qreal text = QFontMetricsF(AppTypography::font(TextStyle::labelLarge)).horizontalAdvance(label());
        return QSize(int(std::ceil(text)) + 40, AppTypography::lineHeight(TextStyle::labelLarge) + 28);
    }
    // With the minimum equal to the hint, a tight layout cannot squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QWidget* spacer(int height)
{
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

// The one record of the open dialog, shared by the two functions below. The QPointer turns null
// when the route is deleted, so it needs no resetting.
QPointer<DialogRoute>& openUpdateRoute()
{
    static QPointer<DialogRoute> route;
    return route;
}

} // namespace

// Both tests are needed, because a route that still exists may already be closed.
bool isUpdateDialogOpen()
{
    const QPointer<DialogRoute>& route = openUpdateRoute();
    return route && route->isOpen();
}

QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateInfo info, state::Container& container)
{
    // One dialog, whoever asks: a second offer while one is shown waits for that one.
    if (isUpdateDialogOpen()) {
        // The second caller's `info` is not shown; it merely completes together with the dialog
        // already on screen.
        co_await qCoro(openUpdateRoute().data(), &DialogRoute::finished);
        co_return;
    }
    auto* dialog = new detail::UpdateDialog(std::move(info), container.read(updateSettingsProvider.ref()).value(),
                                            container.read(installerHandOffProvider.ref()).value());
    // Neither a click outside nor Escape closes this dialog, so a running download is not lost to
    // a stray key or click.
    DialogRoute* route = openDialog(context, dialog, DialogOptions{.barrierDismissible = false, .escapeDismisses = false});
    if (!route) {
        co_return;
    }
    // Recorded before the wait, so that a call arriving meanwhile finds this dialog.
    openUpdateRoute() = route;
    co_await qCoro(route, &DialogRoute::finished);
}

namespace detail {

// The service is held by a shared pointer because a run takes its own share and may outlast the
// dialog. The widgets are all created here, and the closing render() decides which of them show
// and gives the start button its label.
UpdateDialog::UpdateDialog(UpdateInfo info, UpdateSettings settings, InstallerHandOff handOff, QWidget* parent)
    : QWidget(parent),
      _info(std::move(info)),
      _handOff(std::move(handOff)),
      _service(std::make_shared<UpdateService>(std::move(settings)))
{
    repaintOnThemeChange(this);
    setObjectName(QStringLiteral("ostrimUpdateDialog"));
    setFocusPolicy(Qt::ClickFocus);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new IconTile, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new TextLabel(tr("Update available"), TextStyle::titleLarge);
    title->setWeight(700);
    titles->addWidget(title);
    _subtitle = new TextLabel(TextStyle::bodySmall, &HalvoColors::textSecondary);
    _subtitle->setText(subtitle());
    titles->addWidget(_subtitle);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    column->addLayout(header);

    column->addWidget(spacer(20));
    _body = new TextLabel(TextStyle::bodyMedium, &HalvoColors::textSecondary);
    _body->setWordWrap(true);
    // Our own sentence, never the feed's: rich text only for the line height.
    _body->setTextFormat(Qt::RichText);
    column->addWidget(_body);

    // The 20 px above the bar belong to the group, so hiding the group removes the gap as well.
    // The error group below does the same with its 16 px.
    _progressGroup = new QWidget;
    auto* progress = new QVBoxLayout(_progressGroup);
    progress->setContentsMargins(0, 20, 0, 0);
    progress->setSpacing(8);
    _progressBar = new ProgressBar;
    progress->addWidget(_progressBar);
    _percent = new TextLabel(TextStyle::bodySmall, &HalvoColors::textSecondary);
    progress->addWidget(_percent);
    column->addWidget(_progressGroup);

    auto* errorGroup = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorGroup);
    errorColumn->setContentsMargins(0, 16, 0, 0);
    _errorText = new TextLabel(TextStyle::bodySmall, &HalvoColors::textPrimary);
    _errorText->setWordWrap(true);
    errorColumn->addWidget(new ErrorBox(_errorText));
    _errorBox = errorGroup;
    column->addWidget(_errorBox);

    column->addWidget(spacer(24));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    _later = new KitButton(tr("Later"), ButtonKind::text);
    _cancel = new KitButton(tr("Cancel"), ButtonKind::text);
    // The gap is a widget of its own so that it can be hidden together with the start button.
    _startGap = new QWidget;
    _startGap->setFixedWidth(8);
    _start = new StartButton;
    buttons->addWidget(_later, 0, Qt::AlignVCenter);
    buttons->addWidget(_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(_startGap);
    buttons->addWidget(_start, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    connect(_later, &QAbstractButton::clicked, this, [this] { close(); });
    connect(_cancel, &QAbstractButton::clicked, this, [this] { cancelAndClose(); });
    connect(_start, &QAbstractButton::clicked, this, [this] {
        // Keeps a second run from starting while one is under way.
        if (!_state.busy) {
            startUpdate();
        }
    });
    render();
}

UpdateDialog::~UpdateDialog()
{
    // A download still running for a dialog that is gone is stopped; it removes its file.
    if (_state.cancel) {
        _state.cancel->cancel();
    }
}

// Counts 1048576 bytes to the MB and keeps one decimal: 52428800 gives "50.0 MB". Zero or a
// negative length gives an empty text, and subtitle() then leaves out the separator too.
QString UpdateDialog::sizeLabel(qint64 length)
{
    const double mb = double(length) / 1048576.0;
    return mb > 0 ? QString::number(mb, 'f', 1) + QStringLiteral(" MB") : QString();
}

QString UpdateDialog::subtitle() const
{
    const QString size = sizeLabel(_info.length);
    return QStringLiteral("Ostrim ") + _info.version + (size.isEmpty() ? QString() : QStringLiteral(" · ") + size);
}

QString UpdateDialog::bodyText() const
{
    return _state.downloading()
               ? tr("Downloading the update. Ostrim will restart to finish installing.")
               : tr("Version %1 is currently installed. Updating takes a few seconds and restarts the app.")
                     .arg(QString::fromLatin1(kAppVersion));
}

// Rounds to whole percent, so 0.456 shows as "46%"; without any progress it is "0%".
QString UpdateDialog::percentText() const
{
    return QString::number(std::lround(_state.progress.value_or(0) * 100)) + QLatin1Char('%');
}

QAbstractButton* UpdateDialog::laterButton() const { return _later; }
QAbstractButton* UpdateDialog::cancelButton() const { return _cancel; }
QAbstractButton* UpdateDialog::startButton() const { return _start; }

// The body wraps, so the height depends on the width. It is computed for the full 460 px, which is
// also the maximum width.
QSize UpdateDialog::sizeHint() const
{
    const int width = kMaxWidth;
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
    return QSize(width, height);
}

// Every visible part follows from `_state`, so whoever changes `_state` calls this afterwards.
// Running it again without a change alters nothing.
void UpdateDialog::render()
{
    const bool downloading = _state.downloading();
    // The sentence is escaped before it goes into the markup, so no character of it can be read as
    // a tag.
    _body->setText(QStringLiteral("<div style=\"line-height:140%\">%1</div>").arg(bodyText().toHtmlEscaped()));
    _progressGroup->setVisible(downloading);
    // The cast holds because the constructor created this very type; the same goes for the start
    // button below.
    static_cast<ProgressBar*>(_progressBar)->setFraction(_state.progress.value_or(0));
    _percent->setText(percentText());
    _errorBox->setVisible(_state.error.has_value());
    _errorText->setText(_state.error.value_or(QString()));
    _later->setVisible(!_state.busy);
    _cancel->setVisible(downloading);
    // Idle shows "Later" and "Update now". A run hides both. After fail() `_state.busy` is false
    // and the error is set, so "Later" returns and the start button reads "Try again".
    const bool startShown = !_state.busy || _state.error.has_value();
    _start->setVisible(startShown);
    _startGap->setVisible(startShown);
    static_cast<StartButton*>(_start)->setLabel(_state.error ? tr("Try again") : tr("Update now"));
    // Groups that appear or vanish change the height, so the surrounding layout has to ask for the
    // size again.
    updateGeometry();
}

bool UpdateDialog::isShown() const { return dialogRouteOf(this) != nullptr; }

// Does nothing when the dialog is not inside a route, for instance when it is shown on its own.
void UpdateDialog::close()
{
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
}

// The token is cancelled before the closing, so a run that resumes at any point from then on finds
// itself cancelled.
void UpdateDialog::cancelAndClose()
{
    if (_state.cancel) {
        _state.cancel->cancel();
    }
    close();
}

// Clearing `busy` lets the start button begin a new run. The caller must know that the dialog
// still exists.
void UpdateDialog::fail(const QString& error)
{
    _state.error = error;
    _state.busy = false;
    render();
}

// The steps are save path, download, verification, launch and quit; the first failure ends the
// run. Up to the download nothing waits, so members are used directly, and after it only through
// `self`.
QCoro::Task<> UpdateDialog::startUpdate()
{
    _state.error.reset();
    _state.progress = 0.0;
    _state.busy = true;
    render();

    const std::optional<QString> path = installerSavePath(_handOff, installerFileName(_info.version));
    if (!path) {
        fail(tr(kNoPlace));
        co_return;
    }
    // Each run gets a new token, since a cancelled one would end the next run at once.
    auto token = std::make_shared<CancelToken>();
    _state.cancel = token;
    // A run that does not hand over leaves no installer behind to be started unverified.
    struct Leftover {
        QString path;
        bool handedOver = false;
        ~Leftover()
        {
            // Runs on every way out of the coroutine, each co_return below as well as an
            // exception, so no exit has to remember the file.
            if (!handedOver) {
                removeInstallerLeftover(path);
            }
        }
    } leftover{*path};

    // What the run needs lives in its own frame: the dialog may be gone when it resumes.
    const QPointer<UpdateDialog> self(this);
    const std::shared_ptr<UpdateService> service = _service;
    const InstallerHandOff handOff = _handOff;
    const UpdateInfo info = _info;
    // `self` is tested before it is used. The captured token is this run's own, whereas
    // `_state.cancel` may by then belong to a later run.
    auto current = [self, token] { return self && !token->isCancelled() && self->isShown(); };

    // Progress that arrives after a cancel or after the dialog has gone is dropped here.
    UpdateService::Progress onProgress = [self, current](double fraction) {
        if (current()) {
            self->_state.progress = fraction;
            self->render();
        }
    };
    bool downloaded = false;
    try {
        QCoro::Task<QString> download = service->download(info, *path, token, std::move(onProgress));
        co_await download;
        // The result is carried out of the try block so that cancellation is judged first: a
        // download that throws because it was cancelled shows no error.
        downloaded = true;
    } catch (const std::exception& e) {
        qCDebug(lcUpdate).noquote() << QStringLiteral("[Update] download failed: ") + QString::fromUtf8(e.what());
    }
    // Cancelled, or the dialog went away: the run ends here and nothing is started.
    if (!current()) {
        co_return;
    }
    if (!downloaded) {
        self->fail(tr(kDownloadFailed));
        co_return;
    }

    // Starts as false, so a hand-off without a verify function ends like a failed check and the
    // installer is not started.
    bool trusted = false;
    if (handOff.verify) {
        QCoro::Task<bool> check = handOff.verify(*path);
        trusted = co_await check;
    }
    // The verification waited as well, and the user may have cancelled in the meantime; this is
    // the last question before the launch.
    if (!current()) {
        co_return;
    }
    if (!trusted) {
        qCDebug(lcUpdate).noquote() << "[Update] the installer is not signed by the expected publisher";
        self->fail(tr(kCouldNotStart));
        co_return;
    }
    // If the launch fails, the file is removed like after any other failure, and "Try again"
    // downloads it anew.
    if (!launchInstaller(handOff, *path, installerArgumentsOf(info))) {
        self->fail(tr(kCouldNotStart));
        co_return;
    }
    // Set only after the installer has started, and before quitting; otherwise the file would be
    // deleted while the installer needs it.
    leftover.handedOver = true;
    // Quitting is optional and comes last, as nothing after it can be relied on to run.
    if (handOff.quit) {
        handOff.quit();
    }
}

void UpdateDialog::paintEvent(QPaintEvent*)
{
    const HalvoColors& c = HalvoColorsContext::colors(this);
    QPainter p(this);
    // The hairline keeps the frame apart from surfaces of the same colour below the scrim.
    detail::paintRoundedBox(p, QRectF(rect()), c.surface, c.border, kRadius);
}

} // namespace detail

} // namespace ostrim
