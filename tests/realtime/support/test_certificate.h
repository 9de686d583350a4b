#pragma once

#include <string>
#include <vector>

namespace quor::test {

// A self-signed certificate made at test time, so no key material lives in the repository.
struct TestCertificate {
  std::string certificatePem;  // also the trust anchor a client needs
  std::string privateKeyPem;
};

// names: host names and IP addresses the certificate is valid for.
TestCertificate makeSelfSignedCertificate(const std::vector<std::string>& names);

}  // namespace quor::test
