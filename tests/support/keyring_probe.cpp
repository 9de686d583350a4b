// What the application's first keyring use does, for tests/scripts/hermetic_helpers_test.sh:
// writes and reads a key through the secure store and says whether the keyring answered in time.
// A keyring that waits on an unlock prompt does not; one that is not there answers at once.
#include "core/secure/keychain_store.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quor::KeychainStore store(QStringLiteral("io.quortech.translate.hermetic-probe"),
                            {std::chrono::seconds(20), {}});
  const bool stored = store.set(QStringLiteral("probe"), u"probe").has_value();
  const bool found = store.string(u"probe").has_value();
  if (!store.isResponsive()) {
    std::fprintf(stderr, "keyring_probe: the keyring did not answer (an unlock prompt?)\n");
    return 1;
  }
  std::printf("keyring_probe: the keyring answered (stored: %d, found: %d)\n", stored, found);
  return 0;
}
