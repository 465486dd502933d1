#pragma once

#include <QString>

namespace ostrim::detail {

// Where a link goes, as its hover and its accessible description show it: the whole
// address, its host in the form the network uses, so that a look-alike name reads as what
// it is.
QString linkDestination(const QString& href);

// The host the link's text reads as when the text looks like a web address (a scheme, or a
// dotted name alone), and it is not the host the link goes to: "[https://ostrim.app](http://127.0.0.1:9/x)".
// Empty when the text is no address or names the link's own host.
QString misleadingHost(const QString& shown, const QString& href);

} // namespace ostrim::detail
