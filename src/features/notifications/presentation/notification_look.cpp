/*
 * Maps a notification's type string to a colour slot and a glyph name. The colour is a pointer to
 * member, so the caller resolves it against the theme it is painting with.
 */
#include "features/notifications/presentation/notification_look.h"

namespace ostrim::detail {

NotificationLook toastLook(const QString& type)
{
    if (type == QLatin1String("friend_request")) {
        return {&HalvoColors::accent, QStringLiteral("person_add")};
    }
    if (type == QLatin1String("friend_accepted")) {
        return {&HalvoColors::statusOnline, QStringLiteral("people")};
    }
    if (type == QLatin1String("mention")) {
        return {&HalvoColors::warning, QStringLiteral("alternate_email")};
    }
    if (type == QLatin1String("new_dm_message")) {
        return {&HalvoColors::info, QStringLiteral("chat_bubble")};
    }
    return {&HalvoColors::textSecondary, QStringLiteral("notifications")};
}

NotificationLook tileLook(const QString& type)
{
    // Other types pass straight through, so the two looks differ for direct messages alone.
    return type == QLatin1String("new_dm_message") ? toastLook(QString()) : toastLook(type);
}

} // namespace ostrim::detail
