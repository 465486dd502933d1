#include "shared/widgets/user_context_menu.h"

namespace ostrim {

QCoro::Task<> showUserContextMenu(QWidget*, state::Container&, QPoint, UserMenuTarget)
{
    // The menu's entries come with the members feature.
    co_return;
}

} // namespace ostrim
