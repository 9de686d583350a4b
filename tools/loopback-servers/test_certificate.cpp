/*
 * Makes a throwaway chain of two X.509 certificates with OpenSSL and returns it as PEM text.
 * makeTestCertificates draws a key and a self-signed authority first, then a second key whose
 * certificate the authority signs. One builder makes both kinds, choosing the extensions by
 * whether it is given a list of server names. OpenSSL objects are held in owning pointers, and the
 * failures that are checked throw std::runtime_error, so a throw half-way releases what was
 * already made.
 */
#include "tools/loopback-servers/test_certificate.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace quor::test {

namespace {

// One overload per OpenSSL type lets a single deleter serve every Owned<T>; each type has its own
// free function, and unique_ptr doesn't call it for null.
struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Deleter>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

Owned<EVP_PKEY> makeKey() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

// The value uses OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context carries
// the certificate itself because "hash" is computed from its public key. X509_add_ext stores a
// copy, so the local extension is still freed here; -1 appends it.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  require(extension != nullptr, "certificate extension");
  require(X509_add_ext(certificate, extension.get(), -1) == 1, "add certificate extension");
}

bool isIpAddress(const std::string& name) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; only the parse result is
  // used.
  unsigned char address[16];
  return inet_pton(AF_INET, name.c_str(), address) == 1 ||
         inet_pton(AF_INET6, name.c_str(), address) == 1;
}

std::string subjectAltNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ",";
    out += (isIpAddress(name) ? "IP:" : "DNS:") + name;
  }
  return out;
}

// Self-signed when there is no issuer.
Owned<X509> makeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer,
                            EVP_PKEY* issuerKey, long serial,
                            const std::vector<std::string>* serverNames) {
  Owned<X509> certificate(X509_new());
  require(certificate != nullptr, "new certificate");
  // The field counts from zero, so 2 means version 3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Starting an hour in the past keeps the certificate valid for a peer whose clock runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // When self-signed, the certificate is its own issuer, so its subject must be filled in before
  // the name is copied from it.
  X509* signer = issuer ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  // A null list selects the authority; an empty list still makes a server certificate.
  if (!serverNames) {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    const std::string altNames = subjectAltNames(*serverNames);
    // An empty string is not a valid extension value, so with no names the extension is left out.
    if (!altNames.empty()) {
      addExtension(certificate.get(), signer, NID_subject_alt_name, altNames);
    }
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's size, hence the test for more than zero.
  require(X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0,
          "sign certificate");
  return certificate;
}

template <typename Write>
std::string toPem(Write write) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  require(bio && write(bio.get()) == 1, "write pem");
  char* data = nullptr;
  // The bytes belong to the BIO, so they are copied into the string before it is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates makeTestCertificates(const std::vector<std::string>& names) {
  auto caKey = makeKey();
  // The authority's private key is not returned and goes when this function ends, so nothing more
  // can be signed under this authority. Serials 1 and 2 keep the two certificates distinct under
  // one issuer name.
  auto ca = makeCertificate(caKey.get(), "Quor Test CA", nullptr, nullptr, 1, nullptr);
  auto serverKey = makeKey();
  // A common name that is none of the names: clients check the alternative names only.
  auto server =
      makeCertificate(serverKey.get(), "quor test server", ca.get(), caKey.get(), 2, &names);
  TestCertificates out;
  out.caCertificatePem = toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
  out.serverCertificatePem = toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
  out.serverPrivateKeyPem = toPem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return out;
}

}  // namespace quor::test
