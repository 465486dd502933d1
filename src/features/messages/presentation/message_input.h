#pragma once

#include <functional>
#include <optional>

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/messages/presentation/composer_field.h"
#include "features/messages/composer_commands.h"
#include "features/messages/messages_notifier.h"
#include "shared/models/message.h"

namespace ostrim {

namespace detail {

class CommandSuggestions;

} // namespace detail

// The composer at the foot of a channel: it submits the trimmed text to the channel's
// message list (which sends, replies, saves an edit or runs a command) and tells what
// failed, takes the text of the message being edited whenever editing starts, suggests
// commands while one is typed, tells `onTyping` at most once per throttle while the user
// types, inserts emoji, and uploads picked or dropped files (one after another) as
// Markdown links in the text.
class MessageInput : public QWidget {
    Q_OBJECT
public:
    MessageInput(state::Container& container, QString channelId, std::function<void()> onTyping,
                 QWidget* parent = nullptr);
    ~MessageInput() override;

    detail::ComposerField* field() const { return _field; }
    bool hasText() const { return _hasText; }
    bool showsCommands() const { return _showCommands; }
    bool isAiThinking() const { return _aiThinking; }
    bool isDragging() const { return _dragging; }
    QList<SlashCommand> suggestions() const;
    QWidget* sendButton() const { return _sendButton; }
    QWidget* attachButton() const { return _attachButton; }
    QWidget* emojiButton() const { return _emojiButton; }

    void send();
    void insertCommand(const QString& name);
    void insertEmoji(const QString& emoji);
    void showEmojiPicker();
    void pickFile();
    // One file: refused above 25 MB, else uploaded and its link added under the text.
    QCoro::Task<> uploadPath(QString path, QString fileName, qint64 sizeBytes);
    // Dropped files, one after the other.
    QCoro::Task<> uploadFiles(QStringList paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onTextChanged();
    bool onKey(QKeyEvent* event);
    void setFieldText(const QString& text);
    void clearField();
    void setDragging(bool dragging);
    void setShowCommands(bool show);
    void setAiThinking(bool thinking);
    void followEditing();
    QCoro::Task<> tellOutcome(QCoro::Task<> outcome, MessagesNotifier::SubmitKind kind);

    state::Container& _container;
    QString _channelId;
    std::function<void()> _onTyping;
    state::Watch _editingWatch;
    bool _editing = false;

    bool _dragging = false;
    bool _hasText = false;
    bool _showCommands = false;
    bool _aiThinking = false;
    bool _settingText = false;
    QTimer _typingTimer;

    detail::CommandSuggestions* _suggestions;
    QWidget* _aiStrip;
    QWidget* _dropZone;
    QWidget* _box;
    detail::ComposerField* _field;
    QWidget* _attachButton;
    QWidget* _emojiButton;
    QWidget* _sendButton;
};

} // namespace ostrim
