#pragma once

#include <optional>

#include <QString>
#include <QStringView>
#include <QUrl>

#include "core/update/update_info.h"

// Reading the appcast: a text scan for enclosure tags and their double-quoted attributes,
// not an XML parser. What a real parser would do for us and the scan must do itself is
// here too: comments are not content, and attribute values carry entities.
namespace ostrim::UpdateFeed {

// The first Windows enclosure with an acceptable installer address and a version, in
// document order; none when there is no such tag.
std::optional<UpdateInfo> parseWindowsEnclosure(const QString& feed);

// The value of the first `name="..."` in the tag (the name taken literally; it may be the
// tail of a longer name), with its entities decoded; none when the tag has no such value.
std::optional<QString> attribute(QStringView tag, QStringView name);

// The text with every "<!-- ... -->" removed (an unterminated one runs to the end).
QString withoutComments(const QString& text);

// The five named entities and numeric character references decoded; anything else, an
// unknown or malformed reference included, stays as written.
QString decodeEntities(QStringView value);

// Whether an installer may be fetched from there: https, or http to a loopback address.
bool isAllowedInstallerUrl(const QUrl& url);

} // namespace ostrim::UpdateFeed
