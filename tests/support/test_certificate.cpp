/*
 * Makes a P-256 key and a certificate signed with that same key, then writes both as PEM files.
 * The fields and extensions are filled in first, since the signature covers them. Any failing step
 * that is checked returns empty paths through one helper, and the smart pointers free the OpenSSL
 * objects on every way out.
 */
#include "support/test_certificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace heelwell::testing {

namespace {

template <class T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;

// The certificate is given as both issuer and subject, as it signs itself. X509_add_ext stores a
// copy, so the extension is freed here whether or not adding worked.
bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

template <class Write>
bool WritePem(const std::filesystem::path& file, Write write) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return false;
  const bool ok = write(out);
  // fclose comes first in the condition so that the file is closed even after a failed write; its
  // result also shows errors in flushing.
  return std::fclose(out) == 0 && ok;
}

}  // namespace

TestCertificate MakeLoopbackCertificate(const std::filesystem::path& folder, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return TestCertificate{};
  };
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return fail("no key");
  CertPtr cert(X509_new());
  if (!cert) return fail("no certificate");
  // Versions count from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // Valid from an hour ago until a day from now, so a slightly different clock does not matter.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  // This pointer belongs to the certificate and must not be freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1"))
    return fail("no extensions");
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return fail("not signed");

  TestCertificate made{folder / "loopback-certificate.pem", folder / "loopback-key.pem"};
  if (!WritePem(made.certificateFile,
                [&](std::FILE* f) { return PEM_write_X509(f, cert.get()) == 1; }) ||
      !WritePem(made.keyFile, [&](std::FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      }))
    return fail("not written");
  return made;
}

}  // namespace heelwell::testing
