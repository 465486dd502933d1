#pragma once

#include "dev_backend.h"

#include <QDateTime>
#include <QList>

namespace ostrim::dev {

class AuthService;
class Store;
class UploadStore;

// The stable id of a demo record by its kind and key ("user:alice", "server:hq",
// "category:hq-chat", "channel:general"), for modules that seed around the base data.
QString demoId(const QString& key);

// The demo accounts with their passwords; their ids are stable across runs.
QList<DevBackend::Account> demoAccountList();

// Users, servers with every channel type, a dm and a group dm, members and a few
// dozen messages with replies, reactions and attachments (files stored in
// `uploads`), dated relative to `now`.
void seedDemo(Store& store, AuthService& auth, UploadStore& uploads, const QDateTime& now);

}  // namespace ostrim::dev
