#pragma once

#include <memory>

#include <QString>
#include <QUrl>

#include "core/state/state_holder.h"

namespace ostrim {

// Hands an address to the system browser. The offscreen platform cannot open one, so tests
// install a launcher that records what it was given.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when the platform would not take it.
    virtual bool launch(const QUrl& url) = 0;
};

// The platform's own opener.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

inline const state::StateProvider<std::shared_ptr<UrlLauncher>> urlLauncherProvider{
    [](auto&) -> std::shared_ptr<UrlLauncher> { return std::make_shared<DesktopUrlLauncher>(); }};

// Opens a link that came from a message, the backend or a card, but only an http or https
// address with a host: anything else (file:, javascript:, a relative path) is refused and
// false is returned. The address is never logged; it may carry a sign-in secret.
bool openWebLink(state::Container& container, const QString& address);

} // namespace ostrim
