#pragma once

#include <QRgb>
#include <QString>
#include <QStringView>

namespace ostrim {

// A stable colour for an identifier from the five-colour identity palette, the same on
// every screen and machine: the sum of the id's UTF-16 code units modulo 5.
QRgb identityColor(QStringView id);

// One or two capital letters for a name without a picture: the first letters of the
// first and last words, or the first `max` code units of a single word; "?" for a blank
// name. Words are separated by Unicode white space.
QString initialsOf(QStringView name, int max = 2);

// An identifier shortened to at most eight code units; "?" for the empty text.
QString shortId(QStringView id);

} // namespace ostrim
