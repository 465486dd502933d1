/*
 * These functions read the composer's text at two moments. While it is typed, it is matched
 * against the fixed command list for suggestions; once sent, its prefix decides where it goes, and
 * a server command is then split into words. The Markdown for an uploaded file is built here too.
 */
#include "features/messages/composer_commands.h"

#include <QRegularExpression>
#include <QUrl>

namespace ostrim {

const QList<SlashCommand>& slashCommands()
{
    static const QList<SlashCommand> commands{
        {QStringLiteral("/ai"), QStringLiteral("Ask AI a question")},
        {QStringLiteral("/dev"), QStringLiteral("Ask the dev agent to build something")},
        {QStringLiteral("/poll"), QStringLiteral("Create a poll")},
        {QStringLiteral("/lfg"), QStringLiteral("Looking for group")},
        {QStringLiteral("/remind"), QStringLiteral("Set a reminder")},
    };
    return commands;
}

QList<SlashCommand> commandsMatching(const QString& text)
{
    // A space means the command name is finished, so "/ai " suggests nothing, while "/D" still
    // finds "/dev".
    if (!text.startsWith(QLatin1Char('/')) || text.contains(QLatin1Char(' '))) {
        return {};
    }
    const QString lower = text.toLower();
    QList<SlashCommand> matching;
    for (const SlashCommand& c : slashCommands()) {
        if (c.name.startsWith(lower)) {
            matching.append(c);
        }
    }
    return matching;
}

ComposedSend classifySend(const QString& text)
{
    // The space is part of the prefix: "/ai  hi " gives the prompt "hi", but "/ai" alone falls
    // through to the server commands.
    if (text.startsWith(QLatin1String("/ai "))) {
        return {SendKind::ai, text.mid(4).trimmed()};
    }
    if (text.startsWith(QLatin1String("/dev "))) {
        return {SendKind::dev, text.mid(5).trimmed()};
    }
    if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"))) {
        return {SendKind::serverCommand, text};
    }
    return {SendKind::message, text};
}

ServerCommand splitServerCommand(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // Skipping empty parts keeps repeated spaces from making empty arguments: "/poll a  b" gives
    // "poll" with "a" and "b". A lone "/" leaves the command empty.
    QStringList pieces = text.mid(text.startsWith(QLatin1Char('/')) ? 1 : 0).split(whiteSpace, Qt::SkipEmptyParts);
    ServerCommand out;
    if (!pieces.isEmpty()) {
        out.command = pieces.takeFirst();
    }
    out.args = pieces;
    return out;
}

QString uploadMarkdownLink(const QString& fileName, const QString& publicUrl)
{
    QString name;
    for (const QChar c : fileName) {
        // The backslash goes in before the character it escapes, so "a_b.png" becomes "a\_b\.png".
        if (QStringView(u"\\`*_{}[]()<>#+-.!|~&").contains(c)) {
            name += QLatin1Char('\\');
        }
        // A line break would end the paragraph, and with it the link.
        name += (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? QLatin1Char(' ') : c;
    }
    // Encoded, the address holds no space, "<", ">" or line break that could close the brackets.
    const QString address = QString::fromLatin1(QUrl(publicUrl).toEncoded());
    return QStringLiteral("![") + name + QStringLiteral("](<") + address + QStringLiteral(">)");
}

} // namespace ostrim
