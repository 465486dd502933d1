#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/update/cancel_token.h"
#include "core/update/installer_launcher_io.h"
#include "core/update/update_info.h"
#include "core/update/update_settings.h"

class QAbstractButton;
class QLabel;

namespace ostrim {

namespace state {
class Container;
}

class UpdateService;

// Opens the update dialog for the offer over `context`'s navigator and completes when it
// closes. Only one update dialog is ever open: a second call while one is shown opens
// nothing and completes when that one closes. Neither Escape nor a click outside closes it.
// The feed settings and the hand-off come from `container`.
QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateInfo info, state::Container& container);
// Whether an update dialog is shown now.
bool isUpdateDialogOpen();

namespace detail {

struct UpdateDialogState {
    std::optional<double> progress;
    std::optional<QString> error;
    bool busy = false;
    std::shared_ptr<CancelToken> cancel;

    bool downloading() const { return busy && progress && !error; }
};

// The offer, the download with its progress and the hand-off to the installer.
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    UpdateDialog(UpdateInfo info, UpdateSettings settings, InstallerHandOff handOff, QWidget* parent = nullptr);
    ~UpdateDialog() override;

    const UpdateDialogState& state() const { return _state; }
    const UpdateInfo& info() const { return _info; }

    // The "12.5 MB" of the subtitle; empty without a length.
    static QString sizeLabel(qint64 length);

    // What the dialog shows, for tests and screenshots.
    QString subtitle() const;
    QString bodyText() const;
    QString percentText() const;
    QAbstractButton* laterButton() const;
    QAbstractButton* cancelButton() const;
    QAbstractButton* startButton() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> startUpdate();
    void fail(const QString& error);
    void cancelAndClose();
    void close();
    bool isShown() const;
    void render();

    UpdateInfo _info;
    InstallerHandOff _handOff;
    std::shared_ptr<UpdateService> _service;
    UpdateDialogState _state;

    QLabel* _subtitle;
    QLabel* _body;
    QWidget* _progressGroup;
    QWidget* _progressBar;
    QLabel* _percent;
    QWidget* _errorBox;
    QLabel* _errorText;
    QAbstractButton* _later;
    QAbstractButton* _cancel;
    QAbstractButton* _start;
    QWidget* _startGap;
};

} // namespace detail

} // namespace ostrim
