#pragma once

#include <QString>

#include "core/state/container.h"
#include "shared/models/channel.h"

namespace ostrim {

// What marks a channel wherever it is listed or headed, as its tile in the channel pane
// shows it: the glyph and the name.
struct ChannelLook {
    QString glyph;
    QString name;
    bool operator==(const ChannelLook&) const = default;
};

// A category named "Branches" (in any case) holds the channels of a repository's branches.
bool isBranchesCategory(const QString& name);
// The name a channel of such a category shows: without a leading "branch-".
QString branchLabel(const QString& name);
// The branch glyph in a branches category, else the glyph of the type.
QString channelGlyph(ChannelType type, bool branch);

ChannelLook channelLook(const Channel& channel, bool inBranches);
// The same, its category looked up among the channels of its server loaded so far (none
// loaded yet: by its type alone).
ChannelLook channelLook(state::Container& container, const Channel& channel);

} // namespace ostrim
