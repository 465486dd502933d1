#pragma once

#include <optional>

#include <QJsonObject>
#include <QWidget>

#include "core/state/container.h"
#include "features/github/github_event.h"
#include "shared/models/message.h"
#include "shared/widgets/pressable.h"

namespace ostrim {

// A repository event posted into a channel (a push, a pull-request event, a check run) as a
// compact card; a tap, or Space or Return while it has the focus, opens the event's page when
// it has one: then it is a link, named by its title. Without a page it is plain text and takes
// no focus. Holds no state.
class GithubEventCard : public detail::Pressable {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;

    static bool canRender(const std::optional<QJsonObject>& metadata);

    GithubEventCard(state::Container& container, const Message& message, QWidget* parent = nullptr);

    const GithubEventSummary& summary() const { return _summary; }
    bool isTappable() const { return _summary.url.has_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    state::Container& _container;
    GithubEventSummary _summary;
};

} // namespace ostrim
