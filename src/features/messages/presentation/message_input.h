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
#include "shared/models/message.h"

namespace ostrim {

namespace detail {

class CommandSuggestions;

} // namespace detail

// The composer at the foot of a channel: it hands the trimmed text to `onSend` (which
// sends, replies or saves an edit), recognises "/ai ", "/dev " and the server's slash
// commands (each is also posted as a message), suggests commands while one is typed, tells
// `onTyping` at most once per throttle while the user types, inserts emoji, and uploads
// picked or dropped files (one after another) as Markdown links in the text.
class MessageInput : public QWidget {
    Q_OBJECT
public:
    using SendCallback = std::function<void(const QString& text, std::optional<QString> replyToId)>;
    // The server whose slash commands apply, asked at each command: none in a direct message.
    using ServerOf = std::function<std::optional<QString>()>;

    MessageInput(state::Container& container, QString channelId, SendCallback onSend, std::function<void()> onTyping,
                 std::optional<Message> editing, ServerOf serverId, QWidget* parent = nullptr);
    ~MessageInput() override;

    void setEditing(std::optional<Message> editing);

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
    QCoro::Task<> askAi(QString prompt);
    QCoro::Task<> startAgent(QString prompt);
    QCoro::Task<> runServerCommand(QString serverId, QString text);

    state::Container& _container;
    QString _channelId;
    SendCallback _onSend;
    std::function<void()> _onTyping;
    std::optional<Message> _editing;
    ServerOf _serverId;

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
