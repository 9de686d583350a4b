#pragma once

// The identity service's start-up: the default app is configured once per process from the
// options file in the application's resources, and whether that worked decides whether sign-in
// exists at all. CrashReporter turns a named non-fatal event into an error record for the
// non-fatal sink.

#include "QuorFirebase/identity_client.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

namespace quor {

// The configured default app: its options, or none while sign-in is off.
class FirebaseApp {
 public:
  static std::optional<IdentityOptions> defaultOptions();
  static void configure(IdentityOptions options);
  // Forgets the default app; tests only.
  static void resetForTesting();
};

class FirebaseBootstrap {
 public:
  // Where quor_add_identity_options() puts the options file.
  static constexpr auto kBundle = ":/quor/firebase";
  // Whether an emulator host may be used: a build made for tests, and host:port on loopback.
  static bool isAllowedEmulatorHost(const QString& hostPort);
  // `plistName` with or without its ".json" extension, looked up in the folder `bundle` (a
  // resource path such as ":/quor/config"). True when the default app is configured afterwards.
  static bool configure(const QString& plistName, const QString& bundle);
  // Reads the options file; none when it is not a valid one.
  static std::optional<IdentityOptions> readOptions(const QByteArray& json);
};

// What a non-fatal record holds: the error's domain, code and user information.
struct NonFatalRecord {
  QString domain;
  int code = 0;
  std::map<QString, QString> userInfo;

  bool operator==(const NonFatalRecord&) const = default;
};

class CrashReporter {
 public:
  // The key of the localised description in a record's user information.
  static constexpr auto kDescriptionKey = "NSLocalizedDescription";
  using Sink = std::function<void(const NonFatalRecord&)>;

  // Drops the event while sign-in is off.
  static void record(const QString& name, const std::map<QString, QString>& details);
  // Where records go; by default dataFolderSink().
  static void setSink(Sink sink);
  // One JSON line per record in "nonfatal.jsonl" of the application's data folder, both private
  // to the user.
  static Sink dataFolderSink();
};

}  // namespace quor
