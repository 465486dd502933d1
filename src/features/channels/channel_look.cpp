/*
 * Picks the glyph and the name shown for a channel from its type and from whether its category is
 * a branches category. One channelLook is told that fact; the other searches the loaded categories
 * of the channel's server for it and then calls the first.
 */
#include "features/channels/channel_look.h"

#include "features/channels/channels_notifier.h"

namespace ostrim {

bool isBranchesCategory(const QString& name) { return name.toUpper() == QLatin1String("BRANCHES"); }

QString branchLabel(const QString& name)
{
    // 7 is the length of "branch-": "branch-login" shows as "login". Case counts here, unlike in
    // the category test, so "Branch-login" stays whole.
    return name.startsWith(QLatin1String("branch-")) ? name.mid(7) : name;
}

QString channelGlyph(ChannelType type, bool branch)
{
    if (branch) {
        return QStringLiteral("call_split");
    }
    switch (type) {
    case ChannelType::voice:
        return QStringLiteral("volume_up");
    case ChannelType::announcement:
        return QStringLiteral("campaign");
    case ChannelType::forum:
        return QStringLiteral("forum");
    case ChannelType::game:
        return QStringLiteral("sports_esports");
    case ChannelType::text:
    case ChannelType::dm:
    case ChannelType::groupDm:
        break;
    }
    return QStringLiteral("tag");
}

ChannelLook channelLook(const Channel& channel, bool inBranches)
{
    return {channelGlyph(channel.type, inBranches), inBranches ? branchLabel(channel.name) : channel.name};
}

ChannelLook channelLook(state::Container& container, const Channel& channel)
{
    bool inBranches = false;
    // exists is asked first so that drawing a channel does not itself create the server's holder
    // and start a load.
    if (channel.serverId && channel.categoryId && container.exists(channelsProvider(*channel.serverId))) {
        if (const QList<ChannelCategory>* categories = container.read(channelsProvider(*channel.serverId)).valueOrNull()) {
            for (const ChannelCategory& category : *categories) {
                if (category.id == *channel.categoryId) {
                    inBranches = isBranchesCategory(category.name);
                    break;
                }
            }
        }
    }
    return channelLook(channel, inBranches);
}

} // namespace ostrim
