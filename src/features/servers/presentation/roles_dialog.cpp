/*
 * Runs the dialog in which a server's roles are listed, edited, created and deleted. The roles
 * provider holds the saved state: a change of it leads through _watch to refresh(), which picks
 * the loading, error, empty or editor view, and redrawEditor() builds the last of these. Unsaved
 * edits are kept apart, the permission bits in _editedBits and the name in the single _name field,
 * so they outlast a rebuild. Each rebuild has to call parkName() before showArea() replaces the
 * old widgets. The coroutines hold a QPointer to the body and check it after waiting, as the
 * dialog may have closed meanwhile.
 */
#include "features/servers/presentation/roles_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/router/dialog_host.h"
#include "core/theme/app_typography.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "shared/widgets/view_parts.h"
#include "features/servers/roles_notifier.h"
#include "shared/widgets/api_error_view.h"
#include "shared/widgets/app_dialog.h"
#include "shared/widgets/app_dialog_action.h"
#include "shared/widgets/bare_scroll_area.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/desktop_checkbox.h"
#include "shared/widgets/focus_parking.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/pressable.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/toast.h"
#include "shared/widgets/widget_swap.h"

namespace ostrim {

// Returns a pointer into `flags`, good only as long as that list is neither changed nor destroyed.
// It is null when the list has no such flag, and then nobody counts as an administrator.
const PermissionFlag* administratorFlag(const QList<PermissionFlag>& flags)
{
    for (const PermissionFlag& f : flags) {
        if (f.key == QLatin1String("administrator")) {
            return &f;
        }
    }
    return nullptr;
}

bool isAdministrator(qint64 bits, const QList<PermissionFlag>& flags)
{
    const PermissionFlag* admin = administratorFlag(flags);
    // The whole mask has to be set, not just a part of it: for a value of 12, bits of 8 alone
    // would not count.
    return admin && (bits & admin->value) == admin->value;
}

PermissionRowState permissionRowState(const PermissionFlag& flag, qint64 bits, const QList<PermissionFlag>& flags)
{
    const bool admin = isAdministrator(bits, flags);
    // Compares addresses, so `flag` has to be an element of this same `flags` list. A copy of the
    // administrator flag would be taken for an ordinary one and come out locked as soon as it is
    // ticked. The administrator row itself stays enabled, as it is the way back.
    if (&flag == administratorFlag(flags)) {
        return {admin, true};
    }
    // For an administrator the other rows are ticked and locked whatever their own bits say. If
    // administrator were 8, bits 8 would give another flag {true, false}, while bits 3 would give
    // a flag of value 2 {true, true} and one of value 4 {false, true}.
    return {admin || (bits & flag.value) == flag.value, !admin};
}

qint64 toggledBits(qint64 bits, const PermissionFlag& flag, bool ticked)
{
    // The remaining bits are kept, including those without a row. Ticking a flag of value 8 on
    // bits 3 gives 11 and unticking it gives 3 again, so the permissions from before administrator
    // was ticked come back.
    return ticked ? (bits | flag.value) : (bits & ~flag.value);
}

bool roleEditsDirty(const ServerRole& role, const QString& nameText, std::optional<qint64> editedBits)
{
    // Compares values rather than recording that something was touched, so a box ticked and
    // unticked again is no change, and neither is " Mod " for a role named "Mod". Without edited
    // bits the role's own stand in. An emptied name does count as a change; _save() turns it down.
    return nameText.trimmed() != role.name || editedBits.value_or(role.permissions) != role.permissions;
}

namespace detail {

namespace {

// One row of the role list: the colour dot, the name and, for the default role, "default".
class RoleRow : public Pressable {
public:
    RoleRow(const ServerRole& role, bool selected, QWidget* parent = nullptr)
        : Pressable(QAccessible::PushButton, parent), _role(role), _selected(selected)
    {
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent needs.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(role.name);
        // Follows the role, renamed or not, when the list is built anew.
        setObjectName(QStringLiteral("role-") + role.id);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoColors& c = HalvoColorsContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_selected) {
            p.fillRect(rect(), c.pressedOverlay);
        } else if (underMouse()) {
            p.fillRect(rect(), c.hoverOverlay);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(_role.color).value_or(c.textMuted));
        p.drawEllipse(QRectF(12, (height() - 8) / 2.0, 8, 8));
        QFont small = AppTypography::font(TextStyle::labelSmall);
        small.setPixelSize(10);
        // Width kept free at the right for the word "default", with 8 px between it and the name.
        // It is 0 for other roles, whose names then use the full width up to the margin.
        const qreal tail = _role.isDefault ? QFontMetricsF(small).horizontalAdvance(QStringLiteral("default")) + 8 : 0;
        QFont f = AppTypography::font(TextStyle::bodyMedium);
        f.setPixelSize(13);
        const QRectF text(28, 0, width() - 28 - 12 - tail, height());
        p.setFont(f);
        p.setPen(_selected ? c.textPrimary : c.textSecondary);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(_role.name, Qt::ElideRight, text.width()));
        if (_role.isDefault) {
            p.setFont(small);
            p.setPen(c.textMuted);
            p.drawText(QRectF(width() - 12 - tail, 0, tail, height()), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("default"));
        }
        paintFocusMark(p, QRectF(rect()), 4);
    }

private:
    // A copy, since the payload the row was built from may be replaced while the row is still
    // there.
    ServerRole _role;
    // Fixed for the life of the row: a new selection builds new rows instead of changing this.
    bool _selected;
};

} // namespace

RolesDialogBody::RolesDialogBody(state::Container& container, QString serverId, QWidget* parent)
    : QWidget(parent), _container(container), _serverId(std::move(serverId)), _area(new QVBoxLayout(this)),
      _parking(std::make_unique<FocusParking>(this)), _name(new QLineEdit)
{
    setFixedHeight(420);
    _area->setContentsMargins(0, 0, 0, 0);
    // Between editors the field is a hidden child of the body, so it is owned at all times and its
    // text is kept.
    _name->setParent(this);
    _name->hide();
    _name->setPlaceholderText(QStringLiteral("Role name"));
    _name->setAccessibleName(_name->placeholderText());
    // Typing changes only the save button's state. A rebuild on each keystroke would take the
    // field out of its layout and put it back while the user types.
    connect(_name, &QLineEdit::textChanged, this, [this] {
        if (const ServerRole* role = selectedRole(); role && _saveButton) {
            _saveButton->setEnabled(!_busy && roleEditsDirty(*role, _name->text(), _editedBits));
        }
    });
    _watch = _container.watch(rolesProvider(_serverId), [this] { refresh(); });
    refresh();
}

// Looks the role up by id in the current payload each time, so it gives null once the role is
// gone, even though _selectedId is still set. The pointer leads into the provider's payload: copy
// what is needed before a co_await or anything else that may change the provider.
const ServerRole* RolesDialogBody::selectedRole() const
{
    const RolesPayload* payload = _container.read(rolesProvider(_serverId)).valueOrNull();
    if (!payload || !_selectedId) {
        return nullptr;
    }
    for (const ServerRole& r : payload->roles) {
        if (r.id == *_selectedId) {
            return &r;
        }
    }
    return nullptr;
}

// Defined here because destroying the unique_ptr needs the complete type FocusParking, which this
// source includes.
RolesDialogBody::~RolesDialogBody() = default;

void RolesDialogBody::showArea(QWidget* area, const QString& kind)
{
    // Every tick, selection and load builds the area anew: the control the keyboard was on
    // (or the name field) takes the focus again in the new one.
    swapShown(*_parking, _area, _shown, area);
    _shown = area;
    _shownKind = kind;
}

void RolesDialogBody::parkName()
{
    // The name field outlives every area, so it is taken out before one is deleted; hiding it
    // would move the focus on, so the focus waits on the body first.
    _parking->park();
    _name->hide();
    _name->setParent(this);
}

void RolesDialogBody::refresh()
{
    // Comes before every branch, since each of them ends in replacing the area that may hold
    // _name.
    parkName();
    const auto& state = _container.read(rolesProvider(_serverId)).state();
    // Tested first, so a reload shows the spinner even if earlier roles are still in the state.
    // The selected id, the edited bits and the name text are members and are still there when the
    // editor returns.
    if (state.isLoading()) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
        showArea(box, QStringLiteral("loading"));
        return;
    }
    if (state.hasError()) {
        QPointer<RolesDialogBody> self(this);
        showArea(new ApiErrorView(state.errorPtr(),
                                  [self] {
                                      if (self) {
                                          self->_container.read(rolesProvider(self->_serverId)).refresh();
                                      }
                                  }),
                 QStringLiteral("error"));
        return;
    }
    const RolesPayload* payload = state.valueOrNull();
    // A missing payload and an empty role list look the same to the user. Neither has a role to
    // select, so this returns before a selection is queued.
    if (!payload || payload->roles.isEmpty()) {
        auto* box = new QWidget;
        auto* l = new QVBoxLayout(box);
        l->addStretch(1);
        auto* glyph = new GlyphView(QStringLiteral("shield_outlined"), 28, &HalvoColors::textMuted, QSize(28, 28));
        l->addWidget(glyph, 0, Qt::AlignHCenter);
        l->addSpacing(12);
        l->addWidget(new TextLabel(QStringLiteral("No roles yet"), TextStyle::titleSmall), 0, Qt::AlignHCenter);
        l->addSpacing(4);
        l->addWidget(sizedLabel(QStringLiteral("Create one to start granting permissions."), 12, &HalvoColors::textMuted), 0,
                     Qt::AlignHCenter);
        l->addSpacing(12);
        auto* create = new KitButton(QStringLiteral("New role"), ButtonKind::filled);
        connect(create, &QAbstractButton::clicked, this, [this] { _create(); });
        l->addWidget(create, 0, Qt::AlignHCenter);
        l->addStretch(1);
        showArea(box, QStringLiteral("empty"));
        return;
    }
    // _selectQueued keeps repeated calls of refresh() from queuing more than one selection. It
    // also covers a selected role that has vanished from the payload, since selectedRole() is null
    // then.
    if (!selectedRole() && !_selectQueued) {
        // The first role is selected once this frame is drawn.
        _selectQueued = true;
        QPointer<RolesDialogBody> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self) {
                return;
            }
            self->_selectQueued = false;
            // Everything is looked up again because the roles may have changed, or the user may
            // have chosen one, between the queuing and this call.
            const RolesPayload* p = self->_container.read(rolesProvider(self->_serverId)).valueOrNull();
            if (p && !p->roles.isEmpty() && !self->selectedRole()) {
                self->_select(p->roles.first());
            }
        });
    }
    // While the selection is still queued this draws the role list beside an empty editor column.
    redrawEditor();
}

void RolesDialogBody::redrawEditor()
{
    const RolesPayload* payload = _container.read(rolesProvider(_serverId)).valueOrNull();
    if (!payload) {
        return;
    }
    // Needed here as well as in refresh(), because _select(), _save() and the checkboxes call this
    // method directly.
    parkName();
    auto* columns = new QWidget;
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget;
    left->setFixedWidth(200);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 6, 0, 0);
    leftColumn->setSpacing(0);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 6);
    rows->setSpacing(0);
    _roleRows.clear();
    const ServerRole* selected = selectedRole();
    for (const ServerRole& r : payload->roles) {
        auto* roleRow = new RoleRow(r, selected && selected->id == r.id);
        // The slot keeps its own copy of the role; `r` refers into the payload, which may have
        // been replaced by the time of the click.
        const ServerRole copy = r;
        connect(roleRow, &QAbstractButton::clicked, this, [this, copy] { _select(copy); });
        rows->addWidget(roleRow);
        _roleRows << roleRow;
    }
    rows->addStretch(1);
    leftColumn->addWidget(bareScrollArea(list), 1);
    leftColumn->addWidget(new Divider);
    auto* create = new KitButton(QStringLiteral("New role"), ButtonKind::text);
    create->setGlyph(QStringLiteral("add"));
    connect(create, &QAbstractButton::clicked, this, [this] { _create(); });
    leftColumn->addWidget(create, 0, Qt::AlignLeft);
    row->addWidget(left);
    row->addWidget(new Divider(Qt::Vertical));

    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(16, 8, 0, 0);
    column->setSpacing(0);
    _permRows.clear();
    // These belong to the area about to be replaced. They stay null when no role is selected,
    // which is why the textChanged handler tests _saveButton.
    _saveButton = nullptr;
    _deleteButton = nullptr;
    _adminNote = nullptr;
    if (selected) {
        const ServerRole role = *selected;
        // The edited bits if there are any, otherwise the saved ones. Everything below is drawn
        // from this value, so ticks and the administrator note show the edits before they are
        // saved.
        const qint64 bits = _editedBits.value_or(role.permissions);
        auto* nameRow = new QHBoxLayout;
        auto* field = new QWidget;
        auto* fieldColumn = new QVBoxLayout(field);
        fieldColumn->setContentsMargins(0, 0, 0, 0);
        fieldColumn->addWidget(new TextLabel(QStringLiteral("Role name"), TextStyle::labelMedium, &HalvoColors::textSecondary));
        fieldColumn->addWidget(_name);
        // parkName() has hidden the field, and adding it to a layout does not undo an explicit
        // hide().
        _name->show();
        nameRow->addWidget(field, 1);
        // The default role gets no delete button, so _deleteButton stays null for it.
        if (!role.isDefault) {
            nameRow->addSpacing(12);
            auto* del = new IconButton(QStringLiteral("delete_outline"), 16, &HalvoColors::danger, QSize(28, 28),
                                       QStringLiteral("Delete role"));
            connect(del, &QAbstractButton::clicked, this, [this] { _delete(); });
            nameRow->addWidget(del, 0, Qt::AlignBottom);
            _deleteButton = del;
        }
        column->addLayout(nameRow);
        column->addSpacing(12);
        column->addWidget(sizedLabel(QStringLiteral("PERMISSIONS"), 10, &HalvoColors::textMuted, 600));
        if (isAdministrator(bits, payload->permissions)) {
            column->addSpacing(4);
            auto* note = sizedLabel(QStringLiteral("Administrator grants everything below."), 11, &HalvoColors::warning);
            column->addWidget(note);
            _adminNote = note;
        }
        column->addSpacing(6);
        auto* perms = new QWidget;
        auto* permColumn = new QVBoxLayout(perms);
        permColumn->setContentsMargins(0, 0, 0, 0);
        permColumn->setSpacing(2);
        for (const PermissionFlag& flag : payload->permissions) {
            // Passes the payload's own element and not the copy made below, because
            // permissionRowState() recognises the administrator flag by its address.
            const PermissionRowState st = permissionRowState(flag, bits, payload->permissions);
            // The slot may run after the payload has been replaced, so it captures a copy;
            // toggledBits() reads just the value and does not depend on the address.
            const PermissionFlag f = flag;
            auto* box = new DesktopCheckbox(
                st.ticked,
                [this, f](bool ticked) {
                    const ServerRole* r = selectedRole();
                    if (!r) {
                        return;
                    }
                    // Works on the edited bits as they are at the time of the click, so several
                    // ticks in a row add up. The provider is not touched until _save().
                    _editedBits = toggledBits(_editedBits.value_or(r->permissions), f, ticked);
                    // One tick can change other rows too: administrator ticks and locks them all
                    // and brings up the note. The whole area is therefore built anew.
                    redrawEditor();
                },
                flag.label);
            box->setEnabled(st.enabled);
            permColumn->addWidget(box);
            _permRows << box;
        }
        permColumn->addStretch(1);
        column->addWidget(bareScrollArea(perms), 1);
        column->addSpacing(6);
        auto* save = new KitButton(_busy ? QStringLiteral("Saving…") : QStringLiteral("Save changes"), ButtonKind::filled);
        // The same condition as in the textChanged handler; the two must stay alike, or the
        // button's state would depend on whether the last edit was a tick or a keystroke.
        save->setEnabled(!_busy && roleEditsDirty(role, _name->text(), _editedBits));
        connect(save, &QAbstractButton::clicked, this, [this] { _save(); });
        column->addWidget(save, 0, Qt::AlignRight);
        column->addSpacing(8);
        _saveButton = save;
    }
    row->addWidget(editor, 1);
    showArea(columns, QStringLiteral("roles"));
}

QList<QAbstractButton*> RolesDialogBody::roleRows() const
{
    QList<QAbstractButton*> out;
    // The entries turn null when their widgets are deleted with an old area, so those are left
    // out.
    for (const auto& r : _roleRows) {
        if (r) {
            out << r.data();
        }
    }
    return out;
}

QList<DesktopCheckbox*> RolesDialogBody::permissionRows() const
{
    QList<DesktopCheckbox*> out;
    for (const auto& r : _permRows) {
        if (r) {
            out << r.data();
        }
    }
    return out;
}

QAbstractButton* RolesDialogBody::saveButton() const { return _saveButton; }
QAbstractButton* RolesDialogBody::deleteButton() const { return _deleteButton; }
bool RolesDialogBody::adminNoteShown() const { return _adminNote != nullptr; }

// With no role selected there is nothing to lose, whatever text the name field still holds.
bool RolesDialogBody::hasUnsavedChanges() const
{
    const ServerRole* role = selectedRole();
    return role && _name && roleEditsDirty(*role, _name->text(), _editedBits);
}

QCoro::Task<bool> RolesDialogBody::mayLeave()
{
    if (!hasUnsavedChanges()) {
        co_return true;
    }
    // selectedRole() cannot be null here, since hasUnsavedChanges() has just found a role. The
    // name is copied before the wait because the pointer might not outlast it.
    const QString name = selectedRole()->name;
    co_return co_await showConfirmDialog(this, QStringLiteral("Discard unsaved changes?"),
                                         QStringLiteral("Your changes to ") + name + QStringLiteral(" have not been saved."),
                                         QStringLiteral("Discard"));
}

// Makes the role's saved name and bits the starting point of the edits, so roleEditsDirty() is
// false right after. `role` is read out before redrawEditor(), which replaces the row whose slot
// may hold it.
void RolesDialogBody::_select(const ServerRole& role)
{
    _selectedId = role.id;
    _editedBits = role.permissions;
    // Filling in the name is not an edit: without this, textChanged would run the handler against
    // the old area's save button. redrawEditor() works out the state of the new one.
    const QSignalBlocker quiet(_name);
    _name->setText(role.name);
    redrawEditor();
}

QCoro::Task<> RolesDialogBody::_create()
{
    QPointer<RolesDialogBody> self(this);
    auto* body = new LabelledField(QStringLiteral("Role name"), QString());
    auto* cancel = new AppDialogAction(QStringLiteral("Cancel"));
    auto* create = new AppDialogAction(QStringLiteral("Create"));
    AppDialogOptions options;
    options.actions = {cancel, create};
    options.width = 420;
    auto* dialog = new AppDialog(QStringLiteral("New role"), body, options);
    QPointer<AppDialog> form(dialog);
    QPointer<QLineEdit> field(body->field());
    // The typed name travels in the result: the form is deleted once it has closed.
    auto accept = [form, field] {
        if (DialogRoute* route = form ? dialogRouteOf(form) : nullptr) {
            // A field that is gone gives an empty name, which is dropped below like a blank one.
            route->close(field ? field->text() : QString());
        }
    };
    cancel->setOnPressed([form] { closeDialogOf(form); });
    create->setOnPressed(accept);
    connect(body->field(), &QLineEdit::returnPressed, dialog, accept);
    // Typing can begin at once, and Return in the field does the same as "Create".
    body->field()->setFocus();
    const QVariant result = co_await showDialog(this, dialog);
    const QString name = result.toString().trimmed();
    // A cancelled dialog gives an invalid result and a blank name is dropped without a message.
    // `self` is tested first, as the body may have been deleted while the form was open.
    if (!self || !result.isValid() || name.isEmpty()) {
        co_return;
    }
    try {
        co_await self->_container.read(rolesProvider(self->_serverId)).createRole(name);
    } catch (...) {
        // The catch block can be reached after the body is gone, and the toast needs a living
        // widget.
        if (self) {
            showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not create that role.")),
                      {.kind = ToastKind::error});
        }
    }
}

QCoro::Task<> RolesDialogBody::_save()
{
    QPointer<RolesDialogBody> self(this);
    const ServerRole* role = selectedRole();
    if (!role) {
        co_return;
    }
    const QString name = _name->text().trimmed();
    // Reached with the button enabled, since an emptied name counts as a change. It returns before
    // _busy is set, so nothing has to be undone.
    if (name.isEmpty()) {
        showToast(this, QStringLiteral("A role needs a name"), {.kind = ToastKind::error});
        co_return;
    }
    // Id, name and bits are taken now. Once the request is under way the role pointer may be
    // stale, and edits made meanwhile do not alter what is sent.
    const QString id = role->id;
    const qint64 bits = _editedBits.value_or(role->permissions);
    // The rebuild that follows reads _busy and shows a disabled "Saving…" button, so a second
    // click cannot send the same change again.
    _busy = true;
    redrawEditor();
    try {
        co_await _container.read(rolesProvider(_serverId)).updateRole(id, name, bits);
        if (self) {
            showToast(self, QStringLiteral("Saved ") + name);
        }
    } catch (...) {
        if (self) {
            showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not save that role.")),
                      {.kind = ToastKind::error});
        }
    }
    // Runs after success and after failure, or the button would stay disabled. A failed save
    // leaves _editedBits and the name text alone, so the user can try again.
    if (self) {
        self->_busy = false;
        self->refresh();
    }
}

QCoro::Task<> RolesDialogBody::_delete()
{
    QPointer<RolesDialogBody> self(this);
    const ServerRole* role = selectedRole();
    if (!role) {
        co_return;
    }
    // A full copy, because the confirmation suspends this coroutine and the payload may change
    // before the answer comes.
    const ServerRole target = *role;
    const bool confirmed =
        co_await showConfirmDialog(this, QStringLiteral("Delete ") + target.name + QStringLiteral("?"),
                                   QStringLiteral("Members with this role fall back to the default role."), QStringLiteral("Delete"));
    if (!confirmed || !self) {
        co_return;
    }
    try {
        co_await self->_container.read(rolesProvider(self->_serverId)).deleteRole(target.id);
        if (self) {
            // Both are cleared before refresh(), so that the edited bits of the deleted role are
            // not carried over to another; refresh() then queues the selection of the first role
            // left. A failed deletion skips this and keeps the selection.
            self->_selectedId.reset();
            self->_editedBits.reset();
            self->refresh();
        }
    } catch (...) {
        if (self) {
            showToast(self, friendlyApiError(std::current_exception(), QStringLiteral("Could not delete that role.")),
                      {.kind = ToastKind::error});
        }
    }
}

} // namespace detail

// Opens the dialog and finishes once it has closed. Only the body gets the container, by
// reference, so the container has to outlive the dialog.
QCoro::Task<> showRolesDialog(QWidget* context, state::Container& container, QString serverId)
{
    auto* body = new detail::RolesDialogBody(container, serverId);
    auto* done = new AppDialogAction(QStringLiteral("Done"));
    AppDialogOptions options;
    options.icon = QStringLiteral("shield_outlined");
    options.actions = {done};
    options.width = 720;
    auto* dialog = new AppDialog(QStringLiteral("Roles & permissions"), body, options);
    QPointer<AppDialog> self(dialog);
    // Done, like Escape, the scrim and the close button, leaves without saving: each asks
    // before unsaved edits are thrown away.
    done->setOnPressed([self] {
        if (DialogRoute* route = self ? dialogRouteOf(self) : nullptr) {
            route->dismiss();
        }
    });
    QPointer<detail::RolesDialogBody> roles(body);
    DialogOptions dialogOptions;
    dialogOptions.mayDismiss = [roles]() -> QCoro::Task<bool> {
        // Without a body there are no edits to ask about, so the dialog may close.
        if (!roles) {
            co_return true;
        }
        co_return co_await roles->mayLeave();
    };
    // The options go in with the dialog, so mayDismiss is in place before the user can try to
    // leave.
    co_await showDialog(context, dialog, dialogOptions);
}

} // namespace ostrim
