#pragma once

#include <QWidget>

#include <exception>
#include <functional>

namespace ostrim {

// The inline state of a failed load: a cloud-off glyph, the failure told as a sentence
// (friendlyApiError with its default fallback), and "Try again" when `onRetry` is given.
class ApiErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ApiErrorView(std::exception_ptr error, std::function<void()> onRetry = {}, QWidget* parent = nullptr);

    QString message() const { return _message; }
    // The "Try again" button, nullptr without onRetry.
    QWidget* retryButton() const { return _retry; }

private:
    QString _message;
    QWidget* _retry = nullptr;
};

} // namespace ostrim
