#pragma once

// A certificate authority and a server certificate it signed, made at test time so that no key
// material lives in the repository.

#include <QByteArray>
#include <QStringList>

namespace quor::test {

struct TestCertificates {
  QByteArray caCertificatePem;      // the trust anchor a client adds
  QByteArray serverCertificatePem;  // valid for 127.0.0.1, ::1 and localhost
  QByteArray serverPrivateKeyPem;
};

// Made once per process; every call returns the same set.
const TestCertificates& testCertificates();

}  // namespace quor::test
