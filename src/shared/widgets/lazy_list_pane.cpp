#include "shared/widgets/lazy_list_pane.h"

#include <QLayoutItem>
#include <QVBoxLayout>

#include "shared/widgets/api_error_view.h"
#include "shared/widgets/progress_spinner.h"

namespace ostrim {

LazyListPane::LazyListPane(QWidget* parent) : QStackedWidget(parent)
{
    _loading = new QWidget(this);
    _spinner = new ProgressSpinner(24, 2.5, &HalvoColors::accent, _loading);
    (new QVBoxLayout(_loading))->addWidget(_spinner, 0, Qt::AlignCenter);
    addWidget(_loading);
    _errorHolder = new QWidget(this);
    auto* errorColumn = new QVBoxLayout(_errorHolder);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    addWidget(_errorHolder);
    _list = new LazyList(this);
    addWidget(_list);
}

void LazyListPane::showError(std::exception_ptr error, std::function<void()> retry)
{
    // Only the newest failure is shown: a retry that fails again replaces the view.
    if (QLayoutItem* old = _errorHolder->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // The retry runs once the click is over: the load it starts may replace this view.
    _errorHolder->layout()->addWidget(new ApiErrorView(
        error,
        [this, retry = std::move(retry)] {
            if (retry) {
                QMetaObject::invokeMethod(this, retry, Qt::QueuedConnection);
            }
        },
        _errorHolder));
    setCurrentWidget(_errorHolder);
}

} // namespace ostrim
