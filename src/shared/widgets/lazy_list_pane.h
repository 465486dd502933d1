#pragma once

#include <exception>
#include <functional>

#include <QStackedWidget>

#include "core/state/async_value.h"
#include "shared/widgets/lazy_list.h"

namespace ostrim {

class ProgressSpinner;

// The body of a pane whose list loads (the channel pane, the direct-message list): a
// spinner until the first value, the error view of a failed load, or the list.
class LazyListPane : public QStackedWidget {
    Q_OBJECT
public:
    explicit LazyListPane(QWidget* parent = nullptr);

    LazyList* list() const { return _list; }
    QWidget* loadingPage() const { return _loading; }
    ProgressSpinner* spinner() const { return _spinner; }

    // Shows the spinner or the error the state holds and returns false, or returns true
    // when it holds a value for the caller to put in the list (or another page it added).
    // `retry` loads the list again from the error view.
    template <typename T>
    bool follow(const state::AsyncValue<T>& st, std::function<void()> retry)
    {
        if (st.hasError()) {
            showError(st.errorPtr(), std::move(retry));
            return false;
        }
        if (!st.hasValue()) {
            setCurrentWidget(_loading);
            return false;
        }
        return true;
    }
    void showError(std::exception_ptr error, std::function<void()> retry);
    void showList() { setCurrentWidget(_list); }

private:
    QWidget* _loading;
    ProgressSpinner* _spinner;
    QWidget* _errorHolder;
    LazyList* _list;
};

} // namespace ostrim
