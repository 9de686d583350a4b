#pragma once

// A certificate authority and a server certificate it signed, made at run time so that no key
// material lives in the repository. Clients trust the authority; servers present the other two.

#include <string>
#include <vector>

namespace quor::test {

struct TestCertificates {
  std::string caCertificatePem;  // the trust anchor a client adds
  std::string serverCertificatePem;
  std::string serverPrivateKeyPem;
};

// names: the host names and IP addresses the server certificate is valid for; none gives a
// certificate valid for no name at all.
TestCertificates makeTestCertificates(const std::vector<std::string>& names);

}  // namespace quor::test
