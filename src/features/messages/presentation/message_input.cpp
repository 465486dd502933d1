/*
 * Runs the message composer: typing, commands, emoji, edits, uploads and sending all meet in one
 * text field. User typing reaches onTextChanged through the field's signal, while code that sets
 * the text raises _settingText to silence that signal and then brings the dependent state up to
 * date itself. Return and the Send button lead to send(), which hands the text to the channel's
 * notifier and leaves tellOutcome to wait for the result. Uploads end as links written into the
 * field, so they go out with the next message. Work that waits holds a QPointer, since the widget
 * may be destroyed meanwhile.
 */
#include "features/messages/presentation/message_input.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include "core/network/friendly_error.h"
#include "core/settings/prefs_controller.h"
#include "core/theme/halvo_colors.h"
#include "core/theme/icons.h"
#include "features/messages/attachment_upload.h"
#include "features/messages/message_holders.h"
#include "features/messages/presentation/command_suggestions.h"
#include "features/messages/presentation/composer_parts.h"
#include "features/messages/presentation/emoji_picker.h"
#include "features/messages/presentation/message_document.h"
#include "shared/widgets/keyboard_list.h"
#include "shared/widgets/kit_accessibility.h"
#include "shared/widgets/kit_button.h"
#include "shared/widgets/kit_parts.h"
#include "shared/widgets/toast.h"

namespace ostrim {

using detail::ComposerField;

// Builds the column from top to bottom: suggestions, AI strip, drop zone, then the box with the
// field and its buttons. The edit watch comes last because followEditing uses the field and the
// Send button, which must exist by then.
MessageInput::MessageInput(state::Container& container, QString channelId, std::function<void()> onTyping,
                           QWidget* parent)
    : QWidget(parent), _container(container), _channelId(std::move(channelId)), _onTyping(std::move(onTyping))
{
    markRegion(this);
    setAcceptDrops(true);
    // The timer is the typing throttle: onTextChanged only asks whether it is still running, so
    // nothing has to happen when it runs out.
    _typingTimer.setSingleShot(true);
    _typingTimer.setInterval(container.read(messagingTimingsProvider.ref()).value().typingThrottle);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(6);
    // Room the composer is given beyond its own height stays above it.
    column->addStretch(1);
    _suggestions = new detail::CommandSuggestions([this](const QString& name) { insertCommand(name); }, this);
    column->addWidget(_suggestions);
    _aiStrip = new detail::AiStrip(this);
    column->addWidget(_aiStrip);
    _dropZone = new detail::DropZone(this);
    column->addWidget(_dropZone);

    // The box is given a function rather than a value, so it can ask for the current drag state
    // whenever it needs it.
    auto* box = new detail::ComposerBox([this] { return _dragging; }, this);
    _box = box;
    _box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(_box);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    auto* attach = new detail::IconButton(QStringLiteral("add_circle"), 22, &HalvoColors::textSecondary, QSize(32, 32),
                                          QStringLiteral("Upload a file"), _box);
    connect(attach, &QAbstractButton::clicked, this, &MessageInput::pickFile);
    _attachButton = attach;
    // Everything in the row is aligned to the bottom, so the buttons stay level with the field's
    // lower edge when the field is taller than they are.
    row->addWidget(attach, 0, Qt::AlignBottom);
    _field = new ComposerField(_box);
    markDrivenBy(_suggestions, _field);
    _field->onKey = [this](QKeyEvent* e) { return onKey(e); };
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!_settingText) {
            onTextChanged();
        }
    });
    row->addWidget(_field, 1, Qt::AlignBottom);
    box->ringFor(_field);
    auto* emoji = new detail::IconButton(QStringLiteral("emoji_emotions"), 22, &HalvoColors::textSecondary,
                                         QSize(32, 32), QStringLiteral("Emoji"), _box);
    connect(emoji, &QAbstractButton::clicked, this, &MessageInput::showEmojiPicker);
    _emojiButton = emoji;
    row->addWidget(emoji, 0, Qt::AlignBottom);
    auto* sendButton = new detail::IconButton(QStringLiteral("send"), 20, &HalvoColors::accent, QSize(32, 32),
                                              QStringLiteral("Send"), _box);
    connect(sendButton, &QAbstractButton::clicked, this, &MessageInput::send);
    sendButton->hide();
    _sendButton = sendButton;
    row->addWidget(sendButton, 0, Qt::AlignBottom);
    column->addWidget(_box);

    _editingWatch = _container.watch(editingMessageProvider(_channelId), [this] { followEditing(); });
    // Picks up an edit that was already open when this composer was created.
    followEditing();
}

MessageInput::~MessageInput() { _typingTimer.stop(); }

QList<SlashCommand> MessageInput::suggestions() const { return _suggestions->commands(); }

void MessageInput::paintEvent(QPaintEvent*) {}

// Replaces the text and puts the caret at its end, since setPlainText leaves it at the start.
// onTextChanged does not run, so the caller must update _hasText, the Send button and the
// suggestions where they matter.
void MessageInput::setFieldText(const QString& text)
{
    _settingText = true;
    _field->setPlainText(text);
    QTextCursor end = _field->textCursor();
    end.movePosition(QTextCursor::End);
    _field->setTextCursor(end);
    _settingText = false;
}

// Does by hand the part of onTextChanged that an empty field needs, because setFieldText keeps the
// signal quiet.
void MessageInput::clearField()
{
    setFieldText({});
    _hasText = false;
    _sendButton->hide();
}

void MessageInput::setShowCommands(bool show)
{
    _showCommands = show;
    _suggestions->setVisible(show);
}

void MessageInput::setAiThinking(bool thinking)
{
    _aiThinking = thinking;
    _aiStrip->setVisible(thinking);
}

void MessageInput::setDragging(bool dragging)
{
    _dragging = dragging;
    _dropZone->setVisible(dragging);
    _box->update();
}

// Brings the field in line with the channel's edit state. An edit that begins, or changes,
// replaces whatever was in the field; one that ends empties it. With no edit before or after, the
// draft is left alone.
void MessageInput::followEditing()
{
    const bool wasEditing = _editing;
    const std::optional<Message>& editing = _container.read(editingMessageProvider(_channelId)).value();
    _editing = editing.has_value();
    if (editing) {
        // The focus first: a reader follows a caret that moves into a field it was not told of
        // yet without a word, and then takes the focus for news it already has.
        _field->setFocus();
        setFieldText(editing->content);
        _hasText = !editing->content.trimmed().isEmpty();
        _sendButton->setVisible(_hasText);
    } else if (wasEditing) {
        clearField();
    }
}

// Derives everything that depends on the text: the Send button, the suggestions and the typing
// notice. Text of spaces alone counts as empty here, as it does in send().
void MessageInput::onTextChanged()
{
    const QString text = _field->toPlainText();
    const bool has = !text.trimmed().isEmpty();
    if (has != _hasText) {
        _hasText = has;
        _sendButton->setVisible(has);
    }
    const QList<SlashCommand> matching = commandsMatching(text);
    _suggestions->setCommands(matching);
    // Visibility is switched only when it has to change. Suggestions closed with Escape come back
    // at the next change of text that still matches a command.
    if (!matching.isEmpty() != _showCommands) {
        setShowCommands(!matching.isEmpty());
    }
    // At most one notice per throttle while typing; after the field is emptied the next key tells at once.
    if (!_hasText) {
        _typingTimer.stop();
    } else if (!_typingTimer.isActive()) {
        if (_onTyping) {
            _onTyping();
        }
        _typingTimer.start();
    }
}

// Returns true for a key that was dealt with here and false for one left to the field. The order
// matters: open suggestions get Escape, the arrows and Return before the edit, the reply or
// sending does.
bool MessageInput::onKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_showCommands) {
            setShowCommands(false);
            return true;
        }
        // As the banner's close button does: the edit first, then the reply.
        auto& editing = _container.read(editingMessageProvider(_channelId));
        if (editing.value()) {
            // Clearing the state is enough: the watch set in the constructor calls followEditing,
            // which empties the field.
            editing.set(std::nullopt);
            return true;
        }
        auto& replying = _container.read(replyingToProvider(_channelId));
        if (replying.value()) {
            replying.set(std::nullopt);
            return true;
        }
        return false;
    }
    // The shown suggestions take the arrows, and Return once one is chosen.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (_showCommands && plain && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        _suggestions->move(event->key() == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (_showCommands && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && _suggestions->chosenRow() >= 0) {
        _suggestions->pressRow(_suggestions->chosenRow());
        return true;
    }
    if (event->key() != Qt::Key_Return) {
        return false;
    }
    const bool enterSends = _container.read(prefsProvider.ref()).get(Prefs::enterSends);
    const Qt::KeyboardModifiers mods = event->modifiers();
    // With enterSends on, Return sends and Shift+Return does not; with it off, plain Return does
    // not send, and Ctrl+Return or Meta+Return does.
    const bool send = enterSends ? !(mods & Qt::ShiftModifier) : bool(mods & (Qt::ControlModifier | Qt::MetaModifier));
    if (send) {
        this->send();
        return true;
    }
    return false;
}

// Replaces the whole field with the command and a space, ready for its arguments. The signal is
// held back until the caret is in place, then onTextChanged runs once for the finished text.
void MessageInput::insertCommand(const QString& name)
{
    _settingText = true;
    _field->setPlainText(name + QLatin1Char(' '));
    QTextCursor end = _field->textCursor();
    end.movePosition(QTextCursor::End);
    _field->setTextCursor(end);
    _settingText = false;
    onTextChanged();
    _field->setFocus();
}

void MessageInput::insertEmoji(const QString& emoji)
{
    QTextCursor cursor = _field->textCursor();
    // Until the field reports a placed caret, the emoji goes after the existing text. Otherwise it
    // goes in at the caret and replaces any selection.
    if (!_field->caretPlaced()) {
        cursor.movePosition(QTextCursor::End);
    }
    _settingText = true;
    cursor.insertText(emoji);
    _field->setTextCursor(cursor);
    _settingText = false;
    onTextChanged();
    _field->setFocus();
}

void MessageInput::showEmojiPicker()
{
    QPointer<MessageInput> self(this);
    showEmojiPickerDialog(this, _container, [self](const QString& emoji) {
        // The picker may call back after the composer is gone.
        if (self) {
            self->insertEmoji(emoji);
        }
    });
}

// Submits the trimmed text. Text that is empty or longer than kMaxMessageLength goes no further
// and stays in the field.
void MessageInput::send()
{
    const QString text = _field->toPlainText().trimmed();
    setShowCommands(false);
    if (text.isEmpty() || text.size() > kMaxMessageLength) {
        return;
    }
    using Kind = MessagesNotifier::SubmitKind;
    MessagesNotifier::Submission submission = _container.read(messagesProvider(_channelId)).submit(text);
    if (submission.kind == Kind::needsServer) {
        showToast(this, QStringLiteral("Slash commands are only available in servers"));
        // Returns before clearField, so the typed command is kept.
        return;
    }
    clearField();
    _field->setFocus();
    // Must come before tellOutcome: a QCoro task starts at once, so an outcome that is already
    // finished would hide the strip first and this would then leave it showing.
    if (submission.kind == Kind::aiQuestion) {
        setAiThinking(true);
    }
    // The returned task is dropped on purpose: the coroutine keeps running without it, and it owns
    // the outcome it was given.
    tellOutcome(std::move(submission.outcome), submission.kind);
}

// Waits for a submission and reports its failure in words that fit its kind. A failed plain
// message gets no toast here.
QCoro::Task<> MessageInput::tellOutcome(QCoro::Task<> outcome, MessagesNotifier::SubmitKind kind)
{
    using Kind = MessagesNotifier::SubmitKind;
    QPointer<MessageInput> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(outcome);
    } catch (...) {
        // The exception is only stored, so that success and failure both pass the check below
        // before the widget is touched.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        switch (kind) {
        case Kind::edit:
            showToast(this, friendlyApiError(failure, QStringLiteral("Could not save the edit.")), {.kind = ToastKind::error});
            break;
        case Kind::aiQuestion:
            showToast(this, friendlyApiError(failure, QStringLiteral("The AI request failed — please try again.")));
            break;
        case Kind::agentTask:
            showToast(this, friendlyApiError(failure, QStringLiteral("The dev agent could not start — try again.")),
                      {.kind = ToastKind::error});
            break;
        case Kind::serverCommand:
            showToast(this, friendlyApiError(failure, QStringLiteral("Command failed — please try again.")));
            break;
        case Kind::message:
        case Kind::needsServer:
            break;
        }
    }
    // Reached after success and failure alike, so a failed question does not leave the strip up.
    if (kind == Kind::aiQuestion) {
        setAiThinking(false);
    }
}

void MessageInput::pickFile()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Upload a file"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    detail::prepareFileDialog(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MessageInput> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty()) {
            const QFileInfo info(path);
            self->uploadPath(path, info.fileName(), info.size());
        }
    });
    // Shows the dialog without blocking; the chosen path arrives through the signal above, and the
    // dialog deletes itself on closing.
    dialog->open();
}

// Uploads one file and adds its link to the field. A file of exactly kMaxUploadBytes still passes.
// The strings are taken by value because they must outlive the wait.
QCoro::Task<> MessageInput::uploadPath(QString path, QString fileName, qint64 sizeBytes)
{
    if (sizeBytes > kMaxUploadBytes) {
        showToast(this, fileName + QStringLiteral(" is too large (max 25MB)"));
        co_return;
    }
    QPointer<MessageInput> self(this);
    std::optional<QString> link;
    QString failure;
    try {
        link = co_await uploadAttachment(_container, path, fileName);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self) {
        co_return;
    }
    // An exception leaves the link unset, with its reason in failure.
    if (!link) {
        showToast(this, QStringLiteral("Upload failed: ") + failure);
        co_return;
    }
    // Read after the upload, so anything typed meanwhile is kept: "see this" becomes "see this", a
    // line break and the link, while an empty field gets the link alone.
    const QString current = _field->toPlainText();
    setFieldText(current.isEmpty() ? *link : current + QLatin1Char('\n') + *link);
    // setFieldText was silent, so this shows the Send button for the new link.
    onTextChanged();
}

// Uploads one file at a time, which keeps the links in the order of the paths. A file that fails
// shows its own toast and the next one still gets its turn.
QCoro::Task<> MessageInput::uploadFiles(QStringList paths)
{
    QPointer<MessageInput> self(this);
    for (const QString& path : paths) {
        if (!self) {
            co_return;
        }
        const QFileInfo info(path);
        co_await self->uploadPath(path, info.fileName(), info.size());
    }
}

void MessageInput::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One local file is enough to accept the drag; dropEvent leaves out the other addresses. A
    // drag without any is not accepted, so its drop does not arrive here.
    const bool files = std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& u) { return u.isLocalFile(); });
    if (!files) {
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

void MessageInput::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MessageInput::dragLeaveEvent(QDragLeaveEvent*) { setDragging(false); }

void MessageInput::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the drag look has to be ended here, even when no
    // file comes of it.
    setDragging(false);
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    uploadFiles(paths);
}

} // namespace ostrim
