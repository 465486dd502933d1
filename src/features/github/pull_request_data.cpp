/*
 * Reads pull requests, changed files and repository bindings from JSON, turns request keys into
 * text and back, and splits a patch into classified lines. The fromJson() functions give most
 * fields a fallback for when they are absent. Each key() and its fromKey() must agree on the order
 * of the parts.
 */
#include "features/github/pull_request_data.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

#include "shared/models/json_read.h"

namespace ostrim {

namespace {

using json::Key;

QString textOrDefault(const QJsonObject& o, Key key, const QString& fallback) { return json::textOr(o, key, fallback); }

// An absent or null nested object counts as an empty one; any other non-object fails.
QJsonObject nestedObject(const QJsonObject& o, Key key) { return json::optionalObject(o, key).value_or(QJsonObject{}); }

// A JSON array quotes and escapes its parts, so no character in a name can blur where one ends.
// Owner acme and repo app give ["acme","app"].
QString joinKey(const QJsonArray& parts) { return QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact)); }
QJsonArray splitKey(const QString& key) { return QJsonDocument::fromJson(key.toUtf8()).array(); }

} // namespace

// Needs exactly one slash with text on both sides: "acme/app" is accepted, while "acme", "acme/"
// and "a/b/c" give nullopt, as does a missing repo. A missing channel id does not refuse the
// binding and stays empty.
std::optional<RepoBinding> RepoBinding::tryParse(const QJsonObject& webhook)
{
    const QString repo = json::textOr(webhook, Key("repo"), {});
    const QString channelId = json::textOr(webhook, Key("channel_id"), {});
    const QStringList parts = repo.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        return std::nullopt;
    }
    return RepoBinding{parts[0], parts[1], channelId};
}

PullRequest PullRequest::fromJson(const QJsonObject& json)
{
    PullRequest pr;
    pr.number = json::integerOr(json, Key("number"), 0);
    // The field's own initial value serves as the fallback, so the default stays defined in the
    // struct alone.
    pr.title = textOrDefault(json, Key("title"), pr.title);
    pr.draft = json::flag(json, Key("draft"));
    pr.login = textOrDefault(nestedObject(json, Key("user")), Key("login"), pr.login);
    pr.headRef = textOrDefault(nestedObject(json, Key("head")), Key("ref"), {});
    pr.baseRef = textOrDefault(nestedObject(json, Key("base")), Key("ref"), {});
    // Kept optional, because the summary request tells an absent body from an empty one.
    pr.body = json::optionalText(json, Key("body"));
    return pr;
}

PullRequestFile PullRequestFile::fromJson(const QJsonObject& json)
{
    PullRequestFile f;
    f.filename = textOrDefault(json, Key("filename"), {});
    f.status = textOrDefault(json, Key("status"), f.status);
    f.additions = json::integerOr(json, Key("additions"), 0);
    f.deletions = json::integerOr(json, Key("deletions"), 0);
    // GitHub leaves the patch out for some files, binary ones among them, so its absence is a
    // normal case.
    f.patch = json::optionalText(json, Key("patch"));
    return f;
}

QString PullsRequest::key() const { return joinKey({owner, repo}); }

// Expects a text made by key(). A part that is not there reads as empty text instead of failing.
PullsRequest PullsRequest::fromKey(const QString& key)
{
    const QJsonArray parts = splitKey(key);
    return {parts.at(0).toString(), parts.at(1).toString()};
}

// The number goes in as text because fromKey() reads every part with toString(), which gives empty
// text for a JSON number.
QString PullFilesRequest::key() const { return joinKey({owner, repo, QString::number(number)}); }

PullFilesRequest PullFilesRequest::fromKey(const QString& key)
{
    const QJsonArray parts = splitKey(key);
    return {parts.at(0).toString(), parts.at(1).toString(), parts.at(2).toString().toLongLong()};
}

size_t qHash(const PullsRequest& key, size_t seed) { return qHashMulti(seed, key.owner, key.repo); }
size_t qHash(const PullFilesRequest& key, size_t seed) { return qHashMulti(seed, key.owner, key.repo, key.number); }

DiffLineKind diffLineKindOf(QStringView line)
{
    if (line.startsWith(u"@@")) {
        return DiffLineKind::hunk;
    }
    if (line.startsWith(u'\\')) {
        return DiffLineKind::meta;
    }
    if (line.startsWith(u'+')) {
        return DiffLineKind::addition;
    }
    if (line.startsWith(u'-')) {
        return DiffLineKind::deletion;
    }
    return DiffLineKind::context;
}

QList<DiffLine> parsePatch(const QString& patch)
{
    QList<DiffLine> lines;
    // Splitting an empty text would yield one empty line, not none.
    if (patch.isEmpty()) {
        return lines;
    }
    for (const QStringView line : QStringView(patch).split(u'\n')) {
        // The view points into the patch, so the line is copied to outlive it. "@@ -1 +1 @@", "-a"
        // and "+b" become a hunk, a deletion and an addition, with their marks kept in the text.
        lines.append({diffLineKindOf(line), line.toString()});
    }
    return lines;
}

} // namespace ostrim
