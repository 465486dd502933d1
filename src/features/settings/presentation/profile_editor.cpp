/*
 * Builds the body of the edit dialog for the signed-in user's profile, and the dialog around it.
 * The constructor fills the fields from the auth state, then a request fetches the bio, banner and
 * avatar address and fills in what the user has not touched yet. A picked picture is uploaded at
 * once and only its address is kept, until save() sends all fields together as one draft. Every
 * change of state ends in redraw(), which derives labels, cursors and the Save action from the
 * members. The coroutines outlive a closed dialog, so each holds a QPointer to the screen and
 * checks it after a wait before touching a member.
 */
#include "features/settings/presentation/profile_editor.h"

#include <QBuffer>
#include <QFileDialog>
#include <QMovie>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>
#include <utility>

#include "core/logging/log_categories.h"
#include "core/platform/image_loader.h"
#include "core/theme/app_typography.h"
#include "core/theme/icons.h"
#include "core/theme/tokens.h"
#include "core/router/dialog_host.h"
#include "features/auth/auth_notifier.h"
#include "features/settings/account_notifier.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/cover_picture.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/focus_ring.h"
#include "shared/widgets/keyboard_focus.h"
#include "shared/widgets/roving_focus.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/segmented_control.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/user_avatar.h"

namespace ostrim {

namespace {

detail::TextLabel* sectionLabel(const QString& text)
{
    auto* label = new detail::TextLabel(text, TextStyle::labelSmall, &HalvoColors::textSecondary);
    label->setWeight(600);
    return label;
}

// The banner box: the picture scaled to cover, or the accent gradient. A button that picks a
// new one.
class BannerView : public detail::Pressable {
public:
    // The image is not owned: it is the screen's _bannerImage, which is replaced in place. Whoever
    // changes it must call update() on this view, as showBanner() does.
    explicit BannerView(const QImage* image) : _image(image)
    {
        setFixedHeight(96);
        setAccessibleName(QStringLiteral("Change banner"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.setClipPath(clip);
        // The surface colour goes down first, so a picture with transparent parts shows it instead
        // of whatever lies behind the button.
        p.fillRect(rect(), c.surface);
        if (!_image->isNull()) {
            detail::paintCovering(p, *_image, QRectF(rect()));
        } else {
            // A null image means no banner is set, it is still loading, or its bytes could not be
            // decoded; all three look the same here.
            QLinearGradient g(0, 0, width(), 0);
            g.setColorAt(0, c.accent);
            g.setColorAt(1, c.surfaceHigh);
            p.fillRect(rect(), g);
        }
        if (showsFocusRing()) {
            // Two bands: the picture below may have any colour, the accent included.
            const QRectF box(rect());
            detail::paintInnerFocusRing(p, box, 10, detail::focusMarkColor(c));
            // The second band lies 2 px further in, so its radius shrinks by the same amount, from
            // 10 to 8, and the two curves stay parallel in the corners.
            detail::paintInnerFocusRing(p, box.adjusted(2, 2, -2, -2), 8, c.background);
        }
    }

private:
    const QImage* _image;
};

// The camera badge at the avatar's lower right.
class CameraBadge : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(HalvoColorsContext::colors(this).accent);
        p.drawEllipse(QRectF(rect()));
        // At the 22 px the constructor gives the badge, 4 px off each side leaves 14 px for the
        // glyph.
        Icons::paint(p, QRectF(rect()).adjusted(4, 4, -4, -4), QStringLiteral("photo_camera"), Qt::white);
    }
};

// The avatar with its camera badge: a button that picks a new picture.
class AvatarButton : public detail::Pressable {
public:
    static constexpr int kAvatar = 80;
    static constexpr int kInset = 2;

    AvatarButton()
    {
        // 80 + 2 * 2 + 2 makes 86 px a side. The avatar covers 2 to 82 and the badge 62 to 84, so
        // both fit, and the inset leaves room for the focus ring outside the picture.
        setFixedSize(kAvatar + 2 * kInset + 2, kAvatar + 2 * kInset + 2);
        setAccessibleName(QStringLiteral("Change avatar"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (showsFocusRing()) {
            QPainter p(this);
            detail::paintFocusRing(p, QRectF(kInset, kInset, kAvatar, kAvatar), kAvatar / 2.0,
                                   detail::focusMarkColor(HalvoColorsContext::colors(this)));
        }
    }
};

QString counterText(int used, int limit)
{
    return QString::number(used) + QLatin1Char('/') + QString::number(limit);
}

} // namespace

namespace {

// The dialog's answer, or none when it goes without one (its window closed under it). The
// wait resumes from the signal itself: QCoro resumes queued, with the object as context, and
// a dialog deleted in between (one that deletes itself on close is gone before its report
// is delivered) would never resume it.
struct DialogAnswer {
    // A QPointer, so that a dialog already deleted before the wait makes await_ready() true and
    // the answer none, with no suspension.
    QPointer<QDialog> dialog;
    std::optional<int> result;
    bool await_ready() const { return !dialog; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Shared by both connections below, because a dialog that finishes is destroyed later as
        // well. Whichever signal comes first resumes the coroutine; resuming it twice would be
        // undefined behaviour.
        auto done = std::make_shared<bool>(false);
        auto resume = [this, handle, done](std::optional<int> answer) {
            // The flag is tested before anything else: after the first resume the coroutine frame,
            // and this awaiter in it, may be gone, so a later call must not reach `this`.
            if (!std::exchange(*done, true)) {
                result = answer;
                handle.resume();
            }
        };
        QObject::connect(dialog, &QDialog::finished, dialog, [resume](int answer) { resume(answer); },
                         Qt::SingleShotConnection);
        // Covers a dialog deleted without finishing. Qt clears QPointers before it emits
        // destroyed, so the resumed picker already sees its own pointer as null.
        QObject::connect(dialog, &QObject::destroyed, [resume] { resume(std::nullopt); });
    }
    std::optional<int> await_resume() const { return result; }
};

} // namespace

ImagePicker systemImagePicker()
{
    return [](QWidget* parent) -> QCoro::Task<std::optional<PickedFile>> {
        QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Choose an image"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)"));
        detail::prepareFileDialog(dialog);
        // open() returns at once and the event loop keeps running; the result arrives only through
        // the awaiter below.
        dialog->open();
        DialogAnswer answer{dialog.data(), {}};
        const std::optional<int> result = co_await answer;
        std::optional<PickedFile> picked;
        // The dialog is checked first because the wait also ends when it is destroyed, and then
        // there is no selection to read.
        if (dialog && result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            const QString path = dialog->selectedFiles().first();
            picked = PickedFile{path, QFileInfo(path).fileName()};
        }
        // Read, the dialog can go (not at once: its signal is still being delivered).
        if (dialog) {
            dialog->deleteLater();
        }
        co_return picked;
    };
}

EditProfileScreen::EditProfileScreen(state::Container& container, ImagePicker picker, QWidget* parent)
    : QWidget(parent), _container(container), _picker(std::move(picker))
{
    setObjectName(QStringLiteral("editProfileScreen"));
    std::optional<User> user;
    // Without a loaded auth state or a signed-in user the form still opens, with empty fields and
    // a "?" avatar.
    if (const AuthState* st = _container.read(authStateProvider.ref()).valueOrNull()) {
        user = st->currentUser;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionLabel(QStringLiteral("BANNER")));
    column->addSpacing(8);
    auto* banner = new BannerView(&_bannerImage);
    _banner = banner;
    _banner->setObjectName(QStringLiteral("banner"));
    // Clicks during an upload are dropped, so a second picture cannot start while the first is on
    // its way. The same holds for the avatar below.
    connect(banner, &QAbstractButton::clicked, this, [this] {
        if (!_uploading) {
            changeBanner();
        }
    });
    auto* bannerLayout = new QHBoxLayout(_banner);
    // White on 45 % black in either theme: the chip stands on the banner picture, not on the page.
    QFont chipFont = AppTypography::font(TextStyle::bodySmall);
    chipFont.setPixelSize(12);
    detail::ChipLook chipLook =
        detail::ChipLook::filled(Tint::rgb(qRgb(255, 255, 255)), Tint::rgb(qRgba(0, 0, 0, 115)), chipFont);
    chipLook.radius = 8;
    chipLook.padX = 10;
    chipLook.padY = 6;
    _bannerChip = new detail::Chip(QString(), chipLook);
    _bannerChip->setObjectName(QStringLiteral("bannerChip"));
    // The chip covers the middle of the button; without this, clicks on it would not reach the
    // banner.
    _bannerChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    bannerLayout->addWidget(_bannerChip, 0, Qt::AlignCenter);
    column->addWidget(_banner);
    column->addSpacing(20);

    auto* avatarButton = new AvatarButton;
    _avatarBox = avatarButton;
    _avatarBox->setObjectName(QStringLiteral("avatarButton"));
    connect(avatarButton, &QAbstractButton::clicked, this, [this] {
        if (!_uploading) {
            changeAvatar();
        }
    });
    // The avatar and its badge are children of the button and let the mouse through, so the whole
    // square acts as one click target.
    _avatar = new UserAvatar(user ? user->id : QString(), user ? user->displayName : QStringLiteral("?"),
                             user ? user->avatarUrl : std::nullopt, AvatarButton::kAvatar,
                             user ? std::optional(user->status) : std::nullopt, _avatarBox);
    _avatar->move(AvatarButton::kInset, AvatarButton::kInset);
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* camera = new CameraBadge(_avatarBox);
    camera->setGeometry(AvatarButton::kInset + 60, AvatarButton::kInset + 60, 22, 22);
    camera->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(_avatarBox, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    _errorLabel = new detail::TextLabel(TextStyle::bodySmall, &HalvoColors::danger);
    _errorLabel->setObjectName(QStringLiteral("errorText"));
    _errorLabel->setWordWrap(true);
    column->addWidget(_errorLabel);

    column->addWidget(sectionLabel(QStringLiteral("DISPLAY NAME")));
    column->addSpacing(8);
    _displayName = new QLineEdit;
    _displayName->setObjectName(QStringLiteral("displayNameField"));
    _displayName->setPlaceholderText(QStringLiteral("Your display name"));
    _displayName->setAccessibleName(QStringLiteral("DISPLAY NAME"));
    column->addWidget(_displayName);
    column->addSpacing(16);

    column->addWidget(sectionLabel(QStringLiteral("STATUS")));
    column->addSpacing(8);
    const HalvoColors& c = HalvoColorsContext::colors(this);
    auto* statusControl = new SegmentedControl<UserStatus>(
        {{UserStatus::offline, QStringLiteral("Invisible"), c.statusOffline},
         {UserStatus::online, QStringLiteral("Online"), c.statusOnline},
         {UserStatus::idle, QStringLiteral("Idle"), c.statusIdle},
         {UserStatus::dnd, QStringLiteral("Do Not Disturb"), c.statusDnd}},
        UserStatus::online, [this](const UserStatus& s) { setStatus(s); });
    statusControl->setObjectName(QStringLiteral("statusControl"));
    _statusControl = statusControl;
    column->addWidget(statusControl, 0, Qt::AlignLeft);
    column->addSpacing(16);

    column->addWidget(sectionLabel(QStringLiteral("STATUS TEXT")));
    column->addSpacing(8);
    _statusText = new QLineEdit;
    _statusText->setObjectName(QStringLiteral("statusTextField"));
    _statusText->setPlaceholderText(QStringLiteral("What are you up to?"));
    _statusText->setAccessibleName(QStringLiteral("STATUS TEXT"));
    // The line edit enforces this limit by itself, typed or pasted, unlike the bio field, which
    // needs the handler further down.
    _statusText->setMaxLength(statusTextLimit);
    column->addWidget(_statusText);
    _statusCounter = new detail::TextLabel(TextStyle::labelSmall, &HalvoColors::textMuted);
    column->addWidget(_statusCounter, 0, Qt::AlignRight);
    column->addSpacing(16);

    column->addWidget(sectionLabel(QStringLiteral("ABOUT ME")));
    column->addSpacing(8);
    _bio = new QPlainTextEdit;
    _bio->setObjectName(QStringLiteral("bioField"));
    _bio->setPlaceholderText(QStringLiteral("Tell people about yourself"));
    _bio->setAccessibleName(QStringLiteral("ABOUT ME"));
    const int line = _bio->fontMetrics().lineSpacing();
    // Between three and six lines of text, plus 12 px. With a line spacing of 16 px that is 60 to
    // 108 px; longer text scrolls inside the field.
    _bio->setMinimumHeight(line * 3 + 12);
    _bio->setMaximumHeight(line * 6 + 12);
    column->addWidget(_bio);
    _bioCounter = new detail::TextLabel(TextStyle::labelSmall, &HalvoColors::textMuted);
    column->addWidget(_bioCounter, 0, Qt::AlignRight);

    connect(_statusText, &QLineEdit::textChanged, this, [this] { redraw(); });
    // A multi-line field has no length limit of its own: what goes past it is cut, pasted text included.
    connect(_bio, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = _bio->toPlainText();
        if (text.size() > bioLimit) {
            QTextCursor cursor = _bio->textCursor();
            // setPlainText() sends the cursor back to the start, so its place is noted first and
            // capped to the shortened text. Five characters pasted at position 10 into a bio of
            // 498 make 503: the cursor stays at 15 and the last three characters fall off the end.
            const int at = std::min<int>(cursor.position(), bioLimit);
            // Without the blocker, setPlainText() would emit textChanged again and re-enter this
            // handler.
            QSignalBlocker block(_bio);
            _bio->setPlainText(text.left(bioLimit));
            cursor = _bio->textCursor();
            cursor.setPosition(at);
            _bio->setTextCursor(cursor);
        }
        redraw();
    });
    // Marks each change that emits the signal as the user's own. Code that fills the field must
    // block its signals, as _loadProfileExtras() does, or the field would count as edited.
    connect(_bio, &QPlainTextEdit::textChanged, this, [this] { _bioTouched = true; });

    // This comes after all widgets exist: setting the status text fires textChanged, and redraw()
    // then uses the chip, the avatar, the error label and both counters.
    if (user) {
        _displayName->setText(user->displayName);
        _statusText->setText(user->statusText.value_or(QString()));
        _status = user->status;
        _avatarUrl = user->avatarUrl;
    }
    statusControl->setValue(_status);
    // The avatar's status dot and picture follow the signed-in user until one is picked here.
    _auth = _container.watch(authStateProvider.ref(), [this] { redraw(); });
    redraw();
    // Not awaited: the coroutine runs on by itself and fills in the remaining fields when the
    // answer arrives, while the form is already usable.
    _loadProfileExtras();
}

// Reached from the segmented control's callback and from callers alike, so the member and the
// control end up with the same value. The cast is unchecked and relies on the constructor having
// stored a SegmentedControl<UserStatus>.
void EditProfileScreen::setStatus(UserStatus status)
{
    _status = status;
    static_cast<SegmentedControl<UserStatus>*>(_statusControl)->setValue(status);
}

// Reads the widgets at the moment of the call, so a request carries what the fields held when
// save() began. Text goes out as typed, and an address that was never set stays none.
ProfileDraft EditProfileScreen::draft() const
{
    return ProfileDraft{_displayName->text(), _statusText->text(), _status, _bio->toPlainText(), _avatarUrl, _bannerUrl};
}

void EditProfileScreen::setSaveAction(AppDialogAction* action)
{
    _saveAction = action;
    redraw();
}

// Can be called at any time and as often as needed, since it only reads state and pushes it to the
// widgets. It must follow each change of _uploading, _saving, _error or _avatarUrl, or the dialog
// keeps showing the old state.
void EditProfileScreen::redraw()
{
    _bannerChip->setText(_uploading ? QStringLiteral("Uploading…") : QStringLiteral("Change banner (GIF works)"));
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    _statusCounter->setText(counterText(int(_statusText->text().size()), statusTextLimit));
    _bioCounter->setText(counterText(int(_bio->toPlainText().size()), bioLimit));
    std::optional<QString> fallback;
    if (const AuthState* st = _container.read(authStateProvider.ref()).valueOrNull(); st && st->currentUser) {
        fallback = st->currentUser->avatarUrl;
    }
    // An address held by the form wins over the signed-in user's, so a change in the auth state
    // does not replace a freshly picked picture.
    _avatar->setAvatarUrl(_avatarUrl ? _avatarUrl : fallback);
    const bool idle = !_uploading;
    _banner->setCursor(idle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    _avatarBox->setCursor(idle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Null until the dialog hands over its action; the calls made from the constructor skip this
    // part.
    if (_saveAction) {
        // Only saving reaches the options; an upload merely disables the action, because canSave()
        // is false during either.
        _saveAction->setOptions({true, false, _saving});
        _saveAction->setEnabled(canSave());
    }
}

// Clears the old picture at once, then loads the one at _bannerUrl. Until the bytes arrive, or if
// there is no address or it cannot be fetched, the view shows its gradient.
void EditProfileScreen::showBanner()
{
    if (_movie) {
        _movie->stop();
        _movie->deleteLater();
        // Besides marking that nothing plays, the null makes the frame handler below ignore the
        // old movie until its deferred deletion.
        _movie = nullptr;
    }
    _bannerImage = QImage();
    _banner->update();
    if (!_bannerUrl) {
        return;
    }
    const QUrl url(*_bannerUrl);
    if (!ImageLoader::shared().isFetchable(url)) {
        return;
    }
    // The bytes themselves, not a decoded image: an animated banner plays through QMovie.
    ImageLoader::shared().fetchBytes(url, this, [this, url](const QByteArray& data) {
        // The address may have changed while the bytes were on their way. If banner A is still
        // loading when B is picked, A's late bytes are dropped here instead of covering B.
        if (!_bannerUrl || QUrl(*_bannerUrl) != url) {
            return;
        }
        auto* bytes = new QBuffer(this);
        bytes->setData(data);
        bytes->open(QIODevice::ReadOnly);
        auto* movie = new QMovie(bytes, QByteArray(), this);
        // QMovie reads from the buffer as it plays but does not own it. As the movie's child, the
        // buffer lives exactly as long as the movie.
        bytes->setParent(movie);
        // A single frame, a format that cannot tell its frame count (0), or reduced motion all
        // lead to the still picture below; for a GIF that is its first frame.
        if (movie->isValid() && movie->frameCount() > 1 && !Motion::reducedMotion()) {
            _movie = movie;
            connect(movie, &QMovie::frameChanged, this, [this, movie] {
                if (_movie == movie) {
                    _bannerImage = movie->currentImage();
                    _banner->update();
                }
            });
            movie->start();
            return;
        }
        // Bytes that cannot be decoded leave a null image, so the view falls back to its gradient.
        // The buffer is still alive here, as deleteLater() takes effect only back in the event
        // loop.
        _bannerImage.loadFromData(bytes->data());
        movie->deleteLater();
        _banner->update();
    });
}

QCoro::Task<> EditProfileScreen::_loadProfileExtras()
{
    QPointer<EditProfileScreen> self(this);
    try {
        const QJsonObject body = co_await _container.read(accountProvider.ref()).loadProfile();
        if (!self) {
            co_return;
        }
        // Late: only what the user has not changed meanwhile.
        if (!_bioTouched) {
            // Keeps this fill from setting _bioTouched. It also silences the counter's update,
            // which the redraw() at the end makes up for.
            QSignalBlocker block(_bio);
            _bio->setPlainText(body.value("bio").toString().left(bioLimit));
        }
        if (!_bannerTouched) {
            const QJsonValue banner = body.value("banner_url");
            // A null or missing value means the user has no banner and clears the address. The
            // avatar below differs: without a string it keeps the address taken from the auth
            // state.
            _bannerUrl = banner.isString() ? std::optional(banner.toString()) : std::nullopt;
            showBanner();
        }
        if (!_avatarTouched && body.value("avatar_url").isString()) {
            _avatarUrl = body.value("avatar_url").toString();
        }
        redraw();
    } catch (const std::exception& e) {
        // A failure is only logged: the form stays usable with what the constructor filled in.
        qCDebug(lcSettings) << "[Settings] profile extras not loaded:" << e.what();
    }
}

// Shared by banner and avatar. The result is none when the user cancels, no picker was given, the
// screen is gone after picking, or the upload fails, so callers need to tell only "address" from
// "nothing to do".
QCoro::Task<std::optional<QString>> EditProfileScreen::_pickAndUploadImage()
{
    QPointer<EditProfileScreen> self(this);
    const std::optional<PickedFile> file = _picker ? co_await _picker(this) : std::nullopt;
    if (!self || !file) {
        co_return std::nullopt;
    }
    // Set only once a file is chosen, so a cancelled pick leaves the chip and the Save action as
    // they were.
    _uploading = true;
    redraw();
    std::optional<QString> address;
    try {
        address = co_await _container.read(accountProvider.ref()).uploadPicture(file->path, file->name);
    } catch (const std::exception& e) {
        qCWarning(lcSettings) << "[Settings] picture upload failed:" << e.what();
        if (self) {
            showToast(window(), QStringLiteral("Upload failed"));
        }
    }
    // Runs after success and failure alike. If the flag stayed set, canSave() would remain false
    // and both picture buttons would stay dead.
    if (self) {
        _uploading = false;
        redraw();
    }
    co_return address;
}

QCoro::Task<> EditProfileScreen::changeBanner()
{
    if (_uploading) {
        co_return;
    }
    QPointer<EditProfileScreen> self(this);
    const std::optional<QString> address = co_await _pickAndUploadImage();
    if (self && address) {
        // Marked only when there is a new address: after a cancelled or failed pick, the late
        // profile answer may still fill in the banner.
        _bannerTouched = true;
        _bannerUrl = address;
        showBanner();
        redraw();
    }
}

QCoro::Task<> EditProfileScreen::changeAvatar()
{
    if (_uploading) {
        co_return;
    }
    QPointer<EditProfileScreen> self(this);
    const std::optional<QString> address = co_await _pickAndUploadImage();
    if (self && address) {
        _avatarTouched = true;
        _avatarUrl = address;
        // No loading step as for the banner: redraw() passes the new address to the avatar widget.
        redraw();
    }
}

QCoro::Task<> EditProfileScreen::save()
{
    if (!canSave()) {
        co_return;
    }
    QPointer<EditProfileScreen> self(this);
    // Set before the first wait, so a second click or Enter during the request ends at the
    // canSave() check above.
    _saving = true;
    _error.reset();
    redraw();
    try {
        co_await _container.read(accountProvider.ref()).saveProfile(draft());
    } catch (const std::exception& e) {
        qCWarning(lcSettings) << "[Settings] saving the profile failed:" << e.what();
        if (self) {
            // The fields keep their contents and _saving is cleared, so the user can try again;
            // the next attempt removes this message first.
            _error = QStringLiteral("Failed to save changes");
            _saving = false;
            redraw();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // _saving stays true after a success, which keeps Save disabled while the dialog closes.
    if (DialogRoute* route = dialogRouteOf(this)) {
        route->close();
    }
}

AppDialog* makeEditProfileDialog(state::Container& container, ImagePicker picker)
{
    auto* body = new EditProfileScreen(container, std::move(picker));
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelAction"));
    auto* save = new AppDialogAction(QStringLiteral("Save"), [body] { body->save(); }, {true});
    save->setObjectName(QStringLiteral("saveAction"));
    QPointer<EditProfileScreen> guard(body);
    AppDialogOptions options;
    options.icon = QStringLiteral("edit");
    options.width = 560;
    options.scrollable = true;
    options.footer = QStringLiteral("Changes are visible to everyone.");
    options.actions = {cancel, save};
    // The Enter path. The QPointer guards against a submit that arrives after the body has been
    // deleted.
    options.onSubmit = [guard] {
        if (guard && guard->canSave()) {
            guard->save();
        }
    };
    auto* dialog = new AppDialog(QStringLiteral("Edit profile"), body, options);
    // Set only now because the handler needs the dialog, which in turn takes the finished list of
    // actions.
    cancel->setOnPressed([dialog] {
        if (DialogRoute* route = dialogRouteOf(dialog)) {
            route->close();
        }
    });
    // Also triggers a redraw(), so the button starts out matching the form's state.
    body->setSaveAction(save);
    body->displayNameField()->setFocus();
    return dialog;
}

QCoro::Task<> showEditProfileDialog(QWidget* context, state::Container& container)
{
    // With no picker passed, the default from the declaration applies: the system file dialog.
    co_await showDialog(context, makeEditProfileDialog(container));
}

} // namespace ostrim
