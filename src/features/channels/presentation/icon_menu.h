#pragma once
// The menu moved to the kit; this name stays for the views that include it here.
#include "shared/widgets/icon_menu.h"
