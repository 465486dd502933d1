/*
 * Hands the key's navigator out as a plain widget; the conversion needs the full Navigator type,
 * which the header only declares.
 */
#include "core/router/navigator_key.h"

#include "core/router/navigator.h"

namespace ostrim {

QWidget* NavigatorKey::currentWidget() const { return _navigator.data(); }

} // namespace ostrim
