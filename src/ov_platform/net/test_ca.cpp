/*
 * Makes a P-256 root and three server leaves with OpenSSL and keeps them only as PEM text. The
 * constructor drives it all: each certificate gets a new key, is filled in and signed by
 * `make_cert`, and is then written out through a memory BIO. The root key lives only until the
 * constructor returns, so no further leaf can be signed under that root later. Failures caught by
 * `check_ssl` go to `ov_base::fatal`, not to the caller.
 */
#include "ov_platform/net/test_ca.hpp"

#include "ov_base/fatal.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace ov_platform::net {
namespace {
// Named apart from the other transport files' helpers, which share this namespace in a unity build.
namespace authority {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check_ssl(bool ok, const char* what) {
  if (!ok) ov_base::fatal(std::string("test CA: ") + what + " failed");
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check_ssl(key != nullptr, "key generation");
  return key;
}

// The context lets OpenSSL derive values: "hash" digests the public key of `cert`, and "keyid"
// copies the subject key identifier of `issuer`. Both must therefore be in place before the call.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check_ssl(ext != nullptr, "extension");
  // Adds a copy at the end of the list, so `ext` is still owned here and must be freed.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `subject_key` named `common_name`, valid from `from` to `to` seconds from now. With no
// issuer it signs itself as a root.
Cert make_cert(EVP_PKEY* subject_key, const char* common_name, long serial, long from, long to, X509* issuer,
               EVP_PKEY* issuer_key, const char* alt_names) {
  Cert cert(X509_new());
  check_ssl(cert != nullptr, "certificate");
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), to);
  X509_set_pubkey(cert.get(), subject_key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  // A root is its own signer, so its subject name must be filled in before it is copied as the
  // issuer name.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, alt_names);
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  // The signature covers every field set above, so signing comes last. `X509_sign` returns the
  // signature's length, or 0 on failure.
  check_ssl(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string to_pem(BIO* bio) {
  char* data = nullptr;
  // `data` points into the BIO's own buffer and has no terminating zero, so the text is copied by
  // length while the BIO lives.
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_pem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  check_ssl(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate PEM");
  return to_pem(bio.get());
}

std::string key_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  // With no cipher given, the key is written unencrypted and loads without a password.
  check_ssl(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  return to_pem(bio.get());
}

constexpr long kDay = 24 * 60 * 60;
constexpr const char* kLoopbackNames = "DNS:localhost,IP:127.0.0.1,IP:::1";

}  // namespace authority
}  // namespace

TestCa::TestCa() {
  using namespace authority;
  const Key root_key = new_key();
  const Cert root = make_cert(root_key.get(), "Ombrevel test root", 1, -kDay, 30 * kDay, nullptr, root_key.get(), "");
  root_pem_ = cert_pem(root.get());
  // Each leaf has a key of its own, so that a server with one leaf never proves another.
  const auto leaf = [&](long serial, long from, long to, const char* names) {
    const Key key = new_key();
    const Cert cert = make_cert(key.get(), "Ombrevel test server", serial, from, to, root.get(), root_key.get(), names);
    return TestCert{cert_pem(cert.get()), key_pem(key.get())};
  };
  // Valid from 3,600 seconds ago until 86,400 seconds ahead, so a `TestCa` kept for over a day
  // holds an expired leaf here.
  localhost_ = leaf(2, -60 * 60, kDay, kLoopbackNames);
  expired_ = leaf(3, -2 * kDay, -kDay, kLoopbackNames);
  other_host_ = leaf(4, -60 * 60, kDay, "DNS:other.invalid");
}

}  // namespace ov_platform::net
