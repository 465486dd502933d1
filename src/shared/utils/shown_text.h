#pragma once

#include <QString>

namespace ostrim {

// What of a text from the backend a view lays out. Shaping and wrapping cost time in its
// length, so a text of megabytes (a name, a body without spaces) would hold the window for
// seconds at every layout; past these bounds nothing more could be seen anyway.

// The most of a text a one-line view measures: no screen shows more of a line.
inline constexpr qsizetype kShownLineUnits = 1024;
// The most of a message body a row lays out: the composer's own limit on what a user sends.
inline constexpr qsizetype kShownBodyUnits = 4000;

// The first `units` code units of `text`, without splitting a surrogate pair.
QString leadingUnits(const QString& text, qsizetype units);
// A one-line text as a view shows it: the whole when short, else its start (cut further by
// the view's own eliding).
QString shownLine(const QString& text);
// A message body as a row lays it out: the whole when within the bound, else its start and
// a last paragraph that says the rest is not shown.
QString shownBody(const QString& text);

// A name from the backend (a user's, a channel's, a file's) set into a text of the client's:
// its direction is its own, so a mark inside it ("Ann\u202E") or its right-to-left letters
// cannot reorder what follows. A name of left-to-right text alone comes back as it is.
QString isolated(const QString& name);
// A file name as a view shows it: the marks that turn the direction of text round shown as
// the signs they are ("[U+202E]"), so that "invoice\u202Egpj.exe" cannot pass for
// "invoiceexe.jpg", and isolated where it still needs it.
QString shownFileName(const QString& name);

} // namespace ostrim
