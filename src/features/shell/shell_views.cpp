/*
 * Creates the single shared, initially empty ShellViews on first call.
 */
#include "features/shell/shell_views.h"

namespace ostrim {

ShellViews& shellViews()
{
    static ShellViews views;
    return views;
}

} // namespace ostrim
