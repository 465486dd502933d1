#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/servers/member_records.h"

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace ostrim {

class DesktopCheckbox;

// The server's administrator flag: the first one keyed "administrator".
const PermissionFlag* administratorFlag(const QList<PermissionFlag>& flags);
// Whether these bits make a role an administrator (every bit of the flag's value is set).
bool isAdministrator(qint64 bits, const QList<PermissionFlag>& flags);

// How one permission row shows for the bits: an administrator shows every row ticked, and
// only its own row can be changed; the other rows keep their bits underneath.
struct PermissionRowState {
    bool ticked;
    bool enabled;
};
PermissionRowState permissionRowState(const PermissionFlag& flag, qint64 bits, const QList<PermissionFlag>& flags);
qint64 toggledBits(qint64 bits, const PermissionFlag& flag, bool ticked);

// Whether the editor holds changes: the trimmed name or the bits differ from the role's.
bool roleEditsDirty(const ServerRole& role, const QString& nameText, std::optional<qint64> editedBits);

// Opens the roles and permissions dialog of the server; completes when it closes.
QCoro::Task<> showRolesDialog(QWidget* context, state::Container& container, QString serverId);

namespace detail {

class FocusParking;
class RoleEditor;

// The dialog's body: the list of roles beside the editor of the selected one. The selection,
// the name being typed, the edited bits and the busy flag live here, so they survive the
// loading that follows every command.
class RolesDialogBody : public QWidget {
    Q_OBJECT
public:
    RolesDialogBody(state::Container& container, QString serverId, QWidget* parent = nullptr);
    ~RolesDialogBody() override;

    std::optional<QString> selectedId() const { return _selectedId; }
    std::optional<qint64> editedBits() const { return _editedBits; }
    bool isBusy() const { return _busy; }
    QLineEdit* nameField() const { return _name; }
    // What the body shows now: "loading", "error", "empty" or "roles".
    QString shown() const { return _shownKind; }
    QList<QAbstractButton*> roleRows() const;
    QList<DesktopCheckbox*> permissionRows() const;
    QAbstractButton* saveButton() const;
    QAbstractButton* deleteButton() const;
    bool adminNoteShown() const;
    // Whether the shown role has edits not yet saved.
    bool hasUnsavedChanges() const;
    // Whether the dialog may go: at once without unsaved edits, else when the user agrees to
    // discard them.
    QCoro::Task<bool> mayLeave();

    void _select(const ServerRole& role);
    QCoro::Task<> _create();
    QCoro::Task<> _save();
    QCoro::Task<> _delete();

private:
    void refresh();
    void redrawEditor();
    void parkName();
    void showArea(QWidget* area, const QString& kind);
    const ServerRole* selectedRole() const;

    state::Container& _container;
    QString _serverId;
    state::Watch _watch;

    std::optional<QString> _selectedId;
    std::optional<qint64> _editedBits;
    bool _busy = false;
    bool _selectQueued = false;

    QVBoxLayout* _area;
    std::unique_ptr<FocusParking> _parking;
    QPointer<QWidget> _shown;
    QString _shownKind;
    // Kept across redraws so that typing is never interrupted.
    QLineEdit* _name;
    QPointer<QWidget> _columns;
    QPointer<QVBoxLayout> _listRows;
    QPointer<QWidget> _editor;
    QList<QPointer<QAbstractButton>> _roleRows;
    QList<QPointer<DesktopCheckbox>> _permRows;
    QPointer<QAbstractButton> _saveButton;
    QPointer<QAbstractButton> _deleteButton;
    QPointer<QWidget> _adminNote;
};

} // namespace detail

} // namespace ostrim
