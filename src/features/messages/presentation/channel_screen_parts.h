#pragma once

#include <functional>
#include <optional>

#include <QStringList>
#include <QWidget>

#include "shared/models/message.h"

class QVariantAnimation;

namespace ostrim::detail {

class ElidedLabel;
class GlyphView;
class TextLabel;

// The 40 px strip above a channel: its icon and name, the search button and the members toggle.
class ChannelAppBar : public QWidget {
    Q_OBJECT
public:
    ChannelAppBar(std::function<void()> onSearch, std::function<void()> onToggleMembers, QWidget* parent = nullptr);
    void setChannel(const QString& glyph, const QString& name);
    void setMembersVisible(bool visible);
    // The members toggle shows only where there is a members pane to show (a server's text
    // channel): in a direct message it would only change its own colour.
    void setMembersAvailable(bool available);
    QString name() const;
    QString glyph() const;
    QWidget* searchButton() const { return _search; }
    QWidget* membersButton() const { return _members; }
    bool membersShown() const { return _membersShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlyphView* _icon;
    ElidedLabel* _name;
    QWidget* _search;
    QWidget* _members;
    bool _membersShown = false;
};

// Ten placeholder rows, laid out from the bottom, while the first page loads.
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

// Three dots whose opacity runs in a wave once a second.
class TypingDots : public QWidget {
    Q_OBJECT
public:
    explicit TypingDots(QWidget* parent = nullptr);
    // The opacity of dot i at animation value v (0..1).
    static qreal dotOpacity(qreal v, int i);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* _controller;
};

// "ada is typing..." under the list, with the dots.
class TypingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TypingIndicator(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    QString text() const;

private:
    TypingDots* _dots;
    TextLabel* _text;
};

// The strip above the composer while replying to or editing a message.
class ComposerBanner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { reply, edit };
    ComposerBanner(Kind kind, std::function<void()> onCancel, QWidget* parent = nullptr);
    void setMessage(const Message& message);
    QString lead() const;
    QString preview() const;
    QWidget* closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind _kind;
    TextLabel* _lead;
    TextLabel* _who;
    ElidedLabel* _preview;
    QWidget* _close;
};

} // namespace ostrim::detail
