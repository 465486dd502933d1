#pragma once

#include <exception>
#include <optional>

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/servers/member_records.h"
#include "shared/widgets/pressable.h"

class QLineEdit;

namespace ostrim {

class AppDialog;

// The toast of a failed role change, kick or ban, told apart by the answer's status:
// 403 "You don't have permission to <verb> members", 404 "That member is no longer in this
// server", anything else "Could not <verb> <name>".
QString moderationError(std::exception_ptr failure, const QString& verb, const QString& shownName);

// What the role picker offers: "Default" (the server's default role, so it is not listed a
// second time) and every other role in the payload's order; `marked` is the row of the
// member's role (0, "Default", for none or the default role).
struct RoleChoices {
    QList<ServerRole> roles;
    int marked = 0;
    // The member's role as the picker counts it: none for no role or the default role.
    std::optional<QString> current;
};
RoleChoices roleChoices(const QList<ServerRole>& roles, const std::optional<QString>& memberRoleId);

// The picker's answer: none while no choice was made; a choice of none is "Default".
using RoleChoice = std::optional<std::optional<QString>>;

// "Role for <name>": closes with the row clicked, unless it is the marked one.
QCoro::Task<RoleChoice> showRolePickerDialog(QWidget* context, const QString& shownName, const RoleChoices& choices);

// "Ban member?": the trimmed reason (none when blank) once "Ban" is pressed, none otherwise.
QCoro::Task<std::optional<std::optional<QString>>> showBanDialog(QWidget* context, const QString& shownName);

namespace detail {

// One compact radio row of the role picker.
class RoleRadioRow : public Pressable {
    Q_OBJECT
public:
    RoleRadioRow(const QString& label, const QString& subtitle, bool marked, QWidget* parent = nullptr);
    bool isMarked() const { return _marked; }
    QString label() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    QString _subtitle;
    bool _marked;
};

} // namespace detail

} // namespace ostrim
