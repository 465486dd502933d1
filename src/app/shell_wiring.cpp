#include "app/shell_wiring.h"

#include "features/shell/shell_views.h"

namespace ostrim {

void installShellViews()
{
    [[maybe_unused]] ShellViews& views = shellViews();
    // One line per view as its feature joins, for example:
    //   views.serverRail = [](state::Container& c, std::optional<QString> id, auto onSelect) { ... };
}

} // namespace ostrim
