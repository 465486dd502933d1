#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace ostrim::voice::engine {

// Tells those waiting at a gate that the publish which held it has ended.
class GateOpening : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// Lets a microphone call that comes while the microphone is being published wait for it,
// so two quick calls never publish two microphones or undo each other out of order. The
// room keeps one; a publish closes it for as long as it runs.
class PublishGate {
public:
    // Held by the publish that closed the gate: the gate opens again when it goes, however
    // the publish ends.
    class Pass {
    public:
        Pass(QPointer<QObject> owner, PublishGate& gate, std::shared_ptr<GateOpening> opening);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

    private:
        QPointer<QObject> _owner;
        PublishGate& _gate;
        std::shared_ptr<GateOpening> _opening;
    };

    bool isClosed() const { return bool(_closed); }
    // Resumes once the publish that holds the gate now has ended (at once when none does).
    // It reads nothing of the gate afterwards: the gate and its owner may be gone by then.
    QCoro::Task<> opened() const;
    // Closes the gate for a publish. `owner` keeps the gate: when it has gone by the time
    // the pass goes, the gate is left alone and only those waiting are let on.
    [[nodiscard]] Pass close(QPointer<QObject> owner);

private:
    std::shared_ptr<GateOpening> _closed;
};

} // namespace ostrim::voice::engine
