#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

namespace ostrim::detail {

class TextLabel;

// Ten placeholder rows of kit bones, laid out from the bottom, while the first page loads.
// It paints them rather than holding widgets: the rows that do not fit are cut at the top
// instead of squeezed.
class MessageListSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit MessageListSkeleton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Nothing in #general yet" / "Nothing here yet" and "Say something.".
class EmptyChannel : public QWidget {
    Q_OBJECT
public:
    explicit EmptyChannel(QWidget* parent = nullptr);
    void setChannelName(const std::optional<QString>& name);
    QString title() const;

private:
    TextLabel* _title;
};

// The first page failed: the reason and "Retry".
class MessageListError : public QWidget {
    Q_OBJECT
public:
    MessageListError(std::function<void()> onRetry, QWidget* parent = nullptr);
    void setReason(const QString& reason);
    QString reason() const;
    QWidget* retryButton() const { return _retry; }

private:
    TextLabel* _reason;
    QWidget* _retry;
};

} // namespace ostrim::detail
