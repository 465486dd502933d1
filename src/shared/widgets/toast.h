#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace ostrim {

// The colour and icon of a toast; the declaration order is the index.
enum class ToastKind { info, success, error };

// "ToastKind.info" and so on.
QString toString(ToastKind kind);

struct ToastOptions {
    // Counted from the toast's creation; 2, 6 or 8 seconds where the sentence needs it.
    std::chrono::milliseconds duration = std::chrono::seconds(4);
    ToastKind kind = ToastKind::info;
};

// Shows `message` (plain text) in a transient card at the top right of the window's root
// overlay, above the toasts already there, until its duration has passed or it is closed.
// It lives in the overlay, not in `context`, so a toast raised from a dialog outlives the
// dialog. Does nothing when there is no overlay to show it in.
void showToast(QWidget* context, const QString& message, ToastOptions options = {});

} // namespace ostrim
