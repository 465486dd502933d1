#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "core/state/container.h"
#include "features/github/pull_request_data.h"

namespace ostrim {

// The pull-request screen of one server ("/server/:serverId/pulls"): the open pull requests
// of the repository bound to it on the left, the chosen one's changed files and the review
// panel on the right.
class PrReviewScreen : public QWidget {
    Q_OBJECT
public:
    PrReviewScreen(state::Container& container, QString serverId, QWidget* parent = nullptr);
    ~PrReviewScreen() override;

    const QString& serverId() const { return _serverId; }
    // The number the user chose; nothing shows the first pull request.
    std::optional<qint64> selectedNumber() const { return _selected; }
    void select(qint64 number);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showBinding();
    // A pull request asked for from elsewhere (the AI change proposal) becomes the chosen one.
    void takeRequested();

    state::Container& _container;
    QString _serverId;
    std::optional<qint64> _selected;
    std::optional<RepoBinding> _shownBinding;
    state::Watch _bindingWatch;
    state::Watch _toShowWatch;
    QPointer<QWidget> _body;
};

} // namespace ostrim
