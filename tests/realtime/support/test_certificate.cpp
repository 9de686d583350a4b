/*
 * Makes a fresh P-256 key and an X.509 certificate signed with that same key, and returns both as
 * PEM text. The OpenSSL objects are held in unique_ptr owners, so they are freed also when
 * require() throws. The public key, names and extensions are set before signing, because the
 * signature covers them.
 */
#include "tests/realtime/support/test_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>

#include <memory>
#include <stdexcept>

namespace quor::test {

namespace {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The certificate is passed as issuer and subject alike, as it signs itself. X509_add_ext stores a
// copy, so extension still frees its own object. The hash value for the key identifier is computed
// from the public key, which must be set before.
void addExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
  require(extension != nullptr, "certificate extension");
  require(X509_add_ext(certificate, extension.get(), -1) == 1, "add certificate extension");
}

// The memory BIO owns the bytes behind data, so they are copied out by size before bio is
// destroyed.
std::string toPem(const auto& write) {
  Bio bio(BIO_new(BIO_s_mem()));
  require(bio && write(bio.get()), "write pem");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificate makeSelfSignedCertificate(const std::vector<std::string>& names) {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "generate key");

  Certificate certificate(X509_new());
  require(certificate != nullptr, "new certificate");
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key.get());

  X509_NAME* subject = X509_get_subject_name(certificate.get());
  const std::string commonName = names.empty() ? "quor test" : names.front();
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), subject);

  std::string altNames;
  for (const auto& name : names) {
    boost::system::error_code ec;
    boost::asio::ip::make_address(name, ec);
    if (!altNames.empty()) altNames += ",";
    altNames += (ec ? "DNS:" : "IP:") + name;
  }
  addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
  addExtension(certificate.get(), NID_subject_key_identifier, "hash");
  if (!altNames.empty()) addExtension(certificate.get(), NID_subject_alt_name, altNames);
  // X509_sign returns the signature's size on success, hence the test for more than zero.
  require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign certificate");

  TestCertificate result;
  result.certificatePem =
      toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
  result.privateKeyPem = toPem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return result;
}

}  // namespace quor::test
