#include "features/servers/selected_server.h"
