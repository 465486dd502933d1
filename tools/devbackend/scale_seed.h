#pragma once

#include <QString>
#include <QStringList>

namespace ostrim::dev {

class DevBackend;

// Data at the scale of a large community, around one user: what the client's benchmarks and
// its tests of long lists are measured against, and what `--scale-*` seeds for a run.
struct ScaleSeed {
  int members = 0;    // members of one more server, "Crowd", that the user owns
  int servers = 0;    // more servers the user is a member of
  int reactions = 0;  // distinct reactions on one message of the Crowd's channel
};

struct ScaleSeeded {
  QString crowdServerId;  // empty when no members were asked for
  QString crowdChannelId;
  QString reactedMessageId;  // empty when no reactions were asked for
  QStringList serverIds;
};

// Members are users of their own, one in five online, each named "member<n>" ("Member <n>"),
// with no password: they are there to be listed, not to sign in.
ScaleSeeded seedScale(DevBackend& backend, const QString& userId, const ScaleSeed& scale);

}  // namespace ostrim::dev
