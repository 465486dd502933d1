#pragma once

namespace ostrim {

// Gives Ctrl+F the message search dialog. Called once at start-up.
void installChannelSearch();

} // namespace ostrim
