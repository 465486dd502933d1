#pragma once

#include <QObject>

namespace ostrim {

// Cancels a running download. Cancelling is final; later calls do nothing.
class CancelToken : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return _cancelled; }
    void cancel()
    {
        if (!_cancelled) {
            _cancelled = true;
            Q_EMIT cancelled();
        }
    }

Q_SIGNALS:
    void cancelled();

private:
    bool _cancelled = false;
};

} // namespace ostrim
