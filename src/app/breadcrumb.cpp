#include "app/breadcrumb.h"

#include <QStringView>
#include <QUrl>

namespace ostrim {

namespace {

// The name of the first channel with the id, categories and channels in list order: "#name"
// for a channel of messages, the bare name for a voice or game channel, as the channel
// list marks them.
std::optional<QString> channelCrumb(const QString& id, const QList<ChannelCategory>& categories)
{
    for (const ChannelCategory& category : categories) {
        for (const Channel& channel : category.channels) {
            if (channel.id == id) {
                const bool bare = channel.type == ChannelType::voice || channel.type == ChannelType::game;
                return bare ? channel.name : QStringLiteral("#") + channel.name;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> placeCrumb(const QString& path, const QList<ChannelCategory>* categories)
{
    // "/channel/<id>", the id one segment. Plain text tests: the title bar reads this on the
    // first frame, and a pattern would bring its engine up before the sign-in screen shows.
    const QLatin1String channelPrefix("/channel/");
    const QStringView channelId = QStringView(path).mid(channelPrefix.size());
    if (path.startsWith(channelPrefix) && !channelId.isEmpty() && !channelId.contains(u'/') && categories) {
        return channelCrumb(QUrl::fromPercentEncoding(channelId.toUtf8()), *categories);
    }
    if (path.startsWith(QLatin1String("/dm/"))) {
        return QStringLiteral("Direct messages");
    }
    if (path == QLatin1String("/friends")) {
        return QStringLiteral("Friends");
    }
    if (path.startsWith(QLatin1String("/settings"))) {
        return QStringLiteral("Settings");
    }
    if (path.startsWith(QLatin1String("/server/"))) {
        return QStringLiteral("Pull requests");
    }
    return std::nullopt;
}

} // namespace

QStringList breadcrumbFor(const std::optional<QString>& path, const std::optional<QString>& selectedServerId,
                          const QList<Server>* servers, const QList<ChannelCategory>* categories)
{
    if (!path) {
        return {};
    }
    QStringList crumbs;
    if (selectedServerId && servers) {
        for (const Server& s : *servers) {
            if (s.id == *selectedServerId) {
                crumbs << s.name;
                break;
            }
        }
    }
    // Only the selected server's channels name a channel.
    if (const std::optional<QString> place = placeCrumb(*path, selectedServerId ? categories : nullptr)) {
        crumbs << *place;
    }
    return crumbs;
}

} // namespace ostrim
