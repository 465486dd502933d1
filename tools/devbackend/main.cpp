// ostrim-devbackend [--host 127.0.0.1] [--port 4000] [--demo] [--test-controls] [--access-ttl-seconds N]
//                   [--scale-members N] [--scale-servers N] [--scale-reactions N]

#include "dev_backend.h"
#include "scale_seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Reads and checks the whole command line before the backend is built, so a bad value starts
// nothing. The exit code is 2 for a bad option value or combination, 1 when the address cannot be
// listened on, and otherwise what the event loop returns.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("ostrim-devbackend");

  QCommandLineParser parser;
  parser.setApplicationDescription("In-memory Ostrim backend for local development.");
  parser.addHelpOption();
  const QCommandLineOption host("host", "Address to listen on.", "address", "127.0.0.1");
  const QCommandLineOption port("port", "Port to listen on.", "port", "4000");
  const QCommandLineOption demo("demo", "Seed the demo users, servers, channels and messages.");
  const QCommandLineOption testControls("test-controls", "Enable the /__test control paths.");
  const QCommandLineOption accessTtl("access-ttl-seconds", "Lifetime of access tokens.", "seconds", "900");
  const QCommandLineOption sessionsFile("sessions-file", "Keep sessions in this file across restarts.", "path");
  const QCommandLineOption scaleMembers("scale-members",
                                        "With --demo: a server of N members owned by the first demo account.", "N", "0");
  const QCommandLineOption scaleServers("scale-servers", "With --demo: N more servers for the first demo account.",
                                        "N", "0");
  const QCommandLineOption scaleReactions(
      "scale-reactions", "With --demo: a message of N distinct reactions in the server of --scale-members.", "N", "0");
  parser.addOptions({host, port, demo, testControls, accessTtl, sessionsFile, scaleMembers, scaleServers, scaleReactions});
  // process() ends the program itself on --help or an unknown option. The values it lets through
  // are still plain text, checked one by one below.
  parser.process(app);

  QTextStream err(stderr);
  ostrim::dev::DevBackendOptions options;
  // Takes a literal IP address only; a name such as "localhost" is not looked up and is refused.
  if (!options.host.setAddress(parser.value(host))) {
    err << "Invalid --host: " << parser.value(host) << Qt::endl;
    return 2;
  }
  bool ok = false;
  const uint portValue = parser.value(port).toUInt(&ok);
  // Checked before the narrowing to 16 bits, where 70000 would silently become 4464. Negative
  // numbers and words already fail in toUInt.
  if (!ok || portValue > 65535) {
    err << "Invalid --port: " << parser.value(port) << Qt::endl;
    return 2;
  }
  options.port = quint16(portValue);
  const int ttlSeconds = parser.value(accessTtl).toInt(&ok);
  // The upper bound of a day also keeps the milliseconds below within an int: 86400 s gives
  // 86400000, while 3000000 s would overflow.
  if (!ok || ttlSeconds <= 0 || ttlSeconds > 24 * 3600) {
    err << "Invalid --access-ttl-seconds: " << parser.value(accessTtl) << Qt::endl;
    return 2;
  }
  options.accessTokenTtlMs = ttlSeconds * 1000;
  options.demoData = parser.isSet(demo);
  options.testControls = parser.isSet(testControls);

  ostrim::dev::ScaleSeed scale;
  // Pairs each option with the field it fills, so that one loop parses and bounds all three and
  // the error can name the option at fault.
  const std::pair<const QCommandLineOption*, int*> counts[] = {
      {&scaleMembers, &scale.members}, {&scaleServers, &scale.servers}, {&scaleReactions, &scale.reactions}};
  for (const auto& [option, count] : counts) {
    *count = parser.value(*option).toInt(&ok);
    // Bounded so that a typing slip cannot fill the machine's memory.
    if (!ok || *count < 0 || *count > 1000000) {
      err << "Invalid --" << option->names().constFirst() << ": " << parser.value(*option) << Qt::endl;
      return 2;
    }
  }
  // The seeding below takes the first demo account as its owner, and constFirst() must not be
  // called on an empty list.
  if ((scale.members || scale.servers || scale.reactions) && !options.demoData) {
    err << "The --scale options seed around the demo data: add --demo" << Qt::endl;
    return 2;
  }

  ostrim::dev::DevBackend backend(options);
  if (!backend.start()) {
    err << "Cannot listen on " << parser.value(host) << ":" << options.port << Qt::endl;
    return 1;
  }
  if (parser.isSet(sessionsFile)) backend.keepSessionsIn(parser.value(sessionsFile));
  if (scale.members || scale.servers || scale.reactions)
    ostrim::dev::seedScale(backend, backend.demoAccounts().constFirst().id, scale);
  QTextStream out(stdout);
  // Printed only after listening and seeding have succeeded, and flushed by endl, so a script that
  // waits for this line finds the data in place.
  out << "Ostrim dev backend on " << backend.apiBase().toString() << " and " << backend.websocketUrl().toString()
      << Qt::endl;
  if (options.demoData)
    for (const auto& account : backend.demoAccounts())
      out << "Demo account: " << account.email << " / " << account.password << Qt::endl;
  return app.exec();
}
