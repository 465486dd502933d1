#pragma once

#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

namespace ostrim {

// The repository a server is bound to; `channelId` receives the repository's events.
struct RepoBinding {
    QString owner;
    QString repo;
    QString channelId;

    // "owner/repo", as the screen's header names it.
    QString fullName() const { return owner + QLatin1Char('/') + repo; }

    // A webhook item whose "repo" is exactly two non-empty parts around one "/". A "repo"
    // or "channel_id" that is present but not a text is a malformed answer: TypeError.
    static std::optional<RepoBinding> tryParse(const QJsonObject& webhook);

    bool operator==(const RepoBinding&) const = default;
};

// One open pull request. The readers are strict: an absent or null key takes its default,
// a value of another type fails the whole answer (TypeError).
struct PullRequest {
    qint64 number = 0;
    QString title = QStringLiteral("(untitled)");
    bool draft = false;
    QString login = QStringLiteral("unknown");
    QString headRef;
    QString baseRef;
    std::optional<QString> body;

    static PullRequest fromJson(const QJsonObject& json);
    bool operator==(const PullRequest&) const = default;
};

// One changed file. `patch` is absent when GitHub sends no diff (a binary file, a rename
// without changes, a file too large).
struct PullRequestFile {
    QString filename;
    QString status = QStringLiteral("modified");
    qint64 additions = 0;
    qint64 deletions = 0;
    std::optional<QString> patch;

    static PullRequestFile fromJson(const QJsonObject& json);
    bool operator==(const PullRequestFile&) const = default;
};

// Keys of the pull-request holders. Equal keys share one loaded value.
struct PullsRequest {
    QString owner;
    QString repo;
    bool operator==(const PullsRequest&) const = default;
    // The family key: unambiguous whatever the texts hold.
    QString key() const;
    static PullsRequest fromKey(const QString& key);
};

struct PullFilesRequest {
    QString owner;
    QString repo;
    qint64 number = 0;
    bool operator==(const PullFilesRequest&) const = default;
    QString key() const;
    static PullFilesRequest fromKey(const QString& key);
};

size_t qHash(const PullsRequest& key, size_t seed = 0);
size_t qHash(const PullFilesRequest& key, size_t seed = 0);

enum class DiffLineKind { addition, deletion, context, hunk, meta };

// One line of a unified diff, its leading mark kept.
struct DiffLine {
    DiffLineKind kind = DiffLineKind::context;
    QString text;
    bool operator==(const DiffLine&) const = default;
};

// Splits at every line feed only: a carriage return stays at the end of its line, and a
// patch ending in a line feed yields a last empty line.
QList<DiffLine> parsePatch(const QString& patch);
DiffLineKind diffLineKindOf(QStringView line);

} // namespace ostrim
