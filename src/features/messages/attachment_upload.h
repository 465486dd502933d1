#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"

namespace ostrim {

// Uploads a file for the composer, its type read from the file's name, and gives the
// Markdown image of the upload to put in the message. A failed upload throws.
QCoro::Task<QString> uploadAttachment(state::Container& container, QString path, QString fileName);

} // namespace ostrim
