#pragma once

namespace ostrim {

// Hands the shell the views of the features it places (the server rail, the channel and
// direct-message panes, the toast overlay), and the server menu the dialogs of the features
// above it. Called once at start-up, before the first signed-in screen is built.
void installShellViews();

} // namespace ostrim
