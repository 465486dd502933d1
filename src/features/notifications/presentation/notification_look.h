#pragma once

#include <QColor>
#include <QString>

#include "core/theme/halvo_colors.h"

namespace ostrim::detail {

// How a notification type is drawn: its colour slot and its Material glyph.
struct NotificationLook {
    QColor HalvoColors::*color;
    QString glyph;
};

// The toast's accent and icon: friend requests, accepted requests, mentions and direct
// messages each have their own; anything else is a grey bell.
NotificationLook toastLook(const QString& type);
// The same in the notification list, where a direct message is a grey bell too.
NotificationLook tileLook(const QString& type);

} // namespace ostrim::detail
