#pragma once

#include <functional>
#include <optional>

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/settings/account_endpoints.h"
#include "shared/models/user.h"

class QLabel;

namespace ostrim::detail {
class Chip;
}
class QLineEdit;
class QMovie;
class QPlainTextEdit;

namespace ostrim {

class AppDialog;
class AppDialogAction;
class UserAvatar;

namespace detail {
class TextLabel;
}

// A picked local file: its path and its name.
struct PickedFile {
    QString path;
    QString name;
};
// Asks the user for one image file; none when cancelled. Injectable, since a native file
// dialog cannot be driven offscreen.
using ImagePicker = std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* parent)>;
ImagePicker systemImagePicker();

// The "Edit profile" dialog's body. Pictures upload at once and are only referenced by
// address; everything else is written in one request on Save.
class EditProfileScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int statusTextLimit = 128;
    static constexpr int bioLimit = 500;

    EditProfileScreen(state::Container& container, ImagePicker picker, QWidget* parent = nullptr);

    QLineEdit* displayNameField() const { return _displayName; }
    QLineEdit* statusTextField() const { return _statusText; }
    QPlainTextEdit* bioField() const { return _bio; }
    UserStatus status() const { return _status; }
    void setStatus(UserStatus status);
    const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
    const std::optional<QString>& bannerUrl() const { return _bannerUrl; }
    bool isSaving() const { return _saving; }
    bool isUploading() const { return _uploading; }
    const std::optional<QString>& error() const { return _error; }
    ProfileDraft draft() const;
    void setSaveAction(AppDialogAction* action);
    // Whether Save (the button or Enter) would do anything now.
    bool canSave() const { return !_saving && !_uploading; }

    QCoro::Task<> save();
    QCoro::Task<> changeBanner();
    QCoro::Task<> changeAvatar();

private:
    QCoro::Task<> _loadProfileExtras();
    QCoro::Task<std::optional<QString>> _pickAndUploadImage();
    void redraw();
    void showBanner();

    state::Container& _container;
    ImagePicker _picker;
    QLineEdit* _displayName;
    QLineEdit* _statusText;
    QPlainTextEdit* _bio;
    QWidget* _banner;
    detail::Chip* _bannerChip;
    UserAvatar* _avatar;
    QWidget* _avatarBox;
    QWidget* _statusControl;
    detail::TextLabel* _errorLabel;
    detail::TextLabel* _statusCounter;
    detail::TextLabel* _bioCounter;
    AppDialogAction* _saveAction = nullptr;
    UserStatus _status = UserStatus::online;
    std::optional<QString> _avatarUrl;
    std::optional<QString> _bannerUrl;
    QImage _bannerImage;
    QMovie* _movie = nullptr;
    // What the user changed by hand: the late extras never overwrite it.
    bool _bioTouched = false;
    bool _avatarTouched = false;
    bool _bannerTouched = false;
    bool _saving = false;
    bool _uploading = false;
    std::optional<QString> _error;
    state::Watch _auth;
};

AppDialog* makeEditProfileDialog(state::Container& container, ImagePicker picker = systemImagePicker());
QCoro::Task<> showEditProfileDialog(QWidget* context, state::Container& container);

} // namespace ostrim
