#include "features/direct_messages/dms_notifier.h"

#include <algorithm>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "core/network/api_client.h"
#include "core/network/answer_list.h"
#include "core/network/api_client_provider.h"

namespace ostrim {

namespace {
// Kept out of co_await expressions: GCC 12 miscompiles string literals inside them.
const QString dmsPath = QStringLiteral("/dms");
} // namespace

QCoro::Task<QList<DmInfo>> DmsNotifier::buildSignedIn()
{
    const auto api = read(apiClientProvider.ref()).value();
    const ApiResponse answer = co_await api->get(dmsPath);
    co_return answerList<DmInfo>(answer, "dms", [](const QJsonValue& v) { return DmInfo::fromJson(v.toObject()); });
}

QCoro::Task<DmInfo> DmsNotifier::openDm(QString userId)
{
    QPointer<DmsNotifier> self(this);
    const quint64 generation = this->generation();
    const auto api = read(apiClientProvider.ref()).value();
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    const ApiResponse answer = co_await api->post(dmsPath, body);
    const QJsonValue dm = answer.object().value(QStringLiteral("dm"));
    if (!dm.isObject()) {
        throw std::runtime_error("the answer has no \"dm\" object");
    }
    const DmInfo opened = DmInfo::fromJson(dm.toObject());
    if (self && self->generation() == generation) {
        const QList<DmInfo>* current = self->valueOrNull();
        QList<DmInfo> list = current ? *current : QList<DmInfo>{};
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const DmInfo& d) { return d.id == opened.id; });
        if (!known) {
            list.prepend(opened);
            self->setData(std::move(list));
        }
    }
    co_return opened;
}

} // namespace ostrim
