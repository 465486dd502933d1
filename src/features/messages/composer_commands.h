#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ostrim {

// The composer's longest message, in UTF-16 code units, and its largest upload.
inline constexpr int kMaxMessageLength = 4000;
inline constexpr qint64 kMaxUploadBytes = 26214400;

struct SlashCommand {
    QString name;
    QString description;
};

// "/ai", "/dev", "/poll", "/lfg", "/remind", in the order the suggestions show them.
const QList<SlashCommand>& slashCommands();

// The commands a text being typed could become: only while it starts with "/" and holds no
// space, compared in lower case ("/" alone lists all).
QList<SlashCommand> commandsMatching(const QString& text);

// What a trimmed text sends as. The prefixes are exact and case-sensitive: "/ai " and
// "/dev " (with their space) ask the AI and the agent, any other "/" is a server command,
// and "//" is an ordinary message that keeps both slashes.
enum class SendKind { message, ai, dev, serverCommand };
struct ComposedSend {
    SendKind kind = SendKind::message;
    QString argument; // the prompt of "/ai " and "/dev ", trimmed; the whole text otherwise
};
ComposedSend classifySend(const QString& trimmedText);

// A server command line without its "/", split at every run of white space: the command
// and its arguments. Quotes mean nothing.
struct ServerCommand {
    QString command;
    QStringList args;
};
ServerCommand splitServerCommand(const QString& text);

// The Markdown image of an upload: the file name's Markdown characters escaped and the
// address in angle brackets, so neither can end the link early or add to it.
QString uploadMarkdownLink(const QString& fileName, const QString& publicUrl);

} // namespace ostrim
