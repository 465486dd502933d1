#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/container.h"
#include "features/github/pull_request_data.h"

class QPlainTextEdit;

namespace ostrim {

class CardParagraph;

namespace detail {
class FocusParking;
class KitButton;
} // namespace detail

// The review panel under a pull request's diff: the AI summary when there is one, a comment
// field and the buttons to approve, request changes, comment or ask for a summary. While a
// review or a summary runs, the field and every button are disabled, and the keyboard focus
// waits on the panel and goes back to the button pressed. Its state lives only as long as the
// panel (choosing another pull request starts a fresh one). The buttons are built once and
// only changed in place.
class PrReviewActions : public QWidget {
    Q_OBJECT
public:
    PrReviewActions(state::Container& container, QString owner, QString repo, PullRequest pull,
                    std::optional<QString> channelId, QWidget* parent = nullptr);
    ~PrReviewActions() override;

    bool isBusy() const { return _submitting || _summarizing; }
    const std::optional<QString>& summary() const { return _summary; }
    QPlainTextEdit* commentField() const { return _comment; }

    // The text of a failed review: the refusal for a 422, else the friendly error.
    static QString reviewError(std::exception_ptr failure);

private:
    QCoro::Task<> _submit(QString event, QString label);
    QCoro::Task<> _summarize();
    void redraw();

    state::Container& _container;
    QString _owner;
    QString _repo;
    PullRequest _pull;
    std::optional<QString> _channelId;
    bool _submitting = false;
    bool _summarizing = false;
    std::optional<QString> _summary;

    QPlainTextEdit* _comment;
    QWidget* _summaryBox = nullptr;
    CardParagraph* _summaryText = nullptr;
    QList<detail::KitButton*> _reviewButtons;
    detail::KitButton* _summarizeButton;
    QWidget* _summarizingNote;
    std::unique_ptr<detail::FocusParking> _parking;
};

} // namespace ostrim
