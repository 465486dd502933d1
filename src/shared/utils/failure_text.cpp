/*
 * Rethrows the held exception, so `failure` must not be null, and reads its text as UTF-8.
 */
#include "shared/utils/failure_text.h"

namespace ostrim {

QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace ostrim
