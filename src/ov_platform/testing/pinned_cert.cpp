/*
 * Builds a self-signed certificate in memory with OpenSSL: a fresh key, the fields and names, the
 * signature, then the PEM texts, the DER and its digest. Any step that is checked and fails ends
 * the program through `check`, so a test never gets a half-made certificate from one.
 */
#include "ov_platform/testing/pinned_cert.hpp"

#include "ov_base/fatal.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace ov_platform::testing {
namespace {
// Named apart from the CA's helpers, which share this namespace in a unity build.
namespace pinned {

// Turns an OpenSSL free function into a deleter type without state, so the unique_ptr needs no
// function pointer stored beside it.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) ov_base::fatal(std::string("pinned certificate: ") + what + " failed");
}

// The bytes belong to the memory BIO, so they are copied out before it is freed.
std::string pem_text(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace pinned
}  // namespace

PinnedCert PinnedCert::make(PinnedKey kind, std::chrono::seconds validity) {
  using namespace pinned;
  const Key key(kind == PinnedKey::P256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048));
  check(key != nullptr, "key generation");
  const Cert cert(X509_new());
  check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
  constexpr long kHour = 60 * 60;
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kHour);
  // The hour is taken off here as well, so the whole span equals `validity`: 14 days are 1,209,600
  // s, and the end lies 1,206,000 s from now.
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), -kHour + static_cast<long>(validity.count()));
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  check(ext != nullptr, "extension");
  // The certificate takes its own copy, so the extension is freed here.
  X509_add_ext(cert.get(), ext, -1);
  X509_EXTENSION_free(ext);
  // The signature covers all the fields above; a change after this line would make it invalid.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  PinnedCert out;
  const Bio cert_bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(cert_bio.get(), cert.get()) == 1, "certificate PEM");
  out.cert.cert_pem = pem_text(cert_bio.get());
  const Bio key_bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  out.cert.key_pem = pem_text(key_bio.get());
  // A null pointer makes i2d_X509 allocate the buffer, which is released with OPENSSL_free below.
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert.get(), &der);
  check(length > 0, "DER");
  out.der.assign(der, der + length);
  // The digest covers the whole certificate, not the public key alone.
  SHA256(der, static_cast<std::size_t>(length), out.hash.data());
  OPENSSL_free(der);
  return out;
}

}  // namespace ov_platform::testing
