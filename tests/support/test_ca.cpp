/*
 * Builds a test certificate authority with OpenSSL and issues server certificates from it. The
 * constructor makes a private folder, an EC key and a self-signed certificate with CA extensions,
 * then writes it as PEM. IssueServerCert makes a fresh key for each call, signs a leaf certificate
 * with the CA key and writes the pair under numbered names. Helpers turn keys and certificates
 * into PEM text through memory BIOs, and OpenSslUtil::Fail turns OpenSSL's error queue into the
 * exception text.
 */
#include "tests/support/test_ca.h"

#include "tests/support/openssl_util.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace OpenSslUtil {

void Fail(const std::string& what) {
  std::string text = what;
  unsigned long code;
  // Drains the whole queue, so every queued error appears in the message and none is left over for
  // a later call.
  while ((code = ERR_get_error()) != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  throw std::runtime_error(text);
}

}  // namespace OpenSslUtil

using namespace OpenSslUtil;

struct TTestCa::TKeyHolder {
  TKey Key;
  TCert Cert;
};

namespace {

TKey NewKey() {
  TKey key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "EC key generation");
  return key;
}

std::string KeyPem(EVP_PKEY* key) {
  TBio bio(BIO_new(BIO_s_mem()));
  // The key is written with no cipher, so the PEM text is unencrypted.
  Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing a key");
  char* data = nullptr;
  // The data stays owned by the BIO, so it is copied into the string before the BIO is freed.
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string CertPem(X509* cert) {
  TBio bio(BIO_new(BIO_s_mem()));
  Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing first makes a failed flush show up in the stream state checked next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are both set so that values such as "hash" and "keyid:always" can be
  // derived from their keys.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "making extension " + value);
  int added = X509_add_ext(cert, ext, -1);
  // The extension is freed before the result is checked, so a failed add does not leak it.
  X509_EXTENSION_free(ext);
  Check(added == 1, "adding extension " + value);
}

// A certificate for `subjectKey` named `commonName`, valid from an hour ago for a day,
// with a random serial; self-issued when `issuer` is null.
TCert NewCert(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer) {
  TCert cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // Version field 2 denotes an X.509 v3 certificate, which extensions require.
  Check(X509_set_version(cert.get(), 2) == 1, "certificate version");
  uint64_t serial = 0;
  Check(RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1, "random serial");
  // Shifting off two bits keeps the random serial below 2^62.
  Check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 2) == 1, "serial");
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("quill box tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // A self-issued certificate names its own subject as its issuer.
  Check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1,
        "issuer name");
  Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "public key");
  return cert;
}

}  // namespace

TTestCa::TTestCa(const std::string& commonName) : FKey(new TKeyHolder) {
  try {
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-ca-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make a folder for the CA");
    FDir = buffer.data();

    FKey->Key = NewKey();
    FKey->Cert = NewCert(FKey->Key.get(), commonName, nullptr);
    X509* cert = FKey->Cert.get();
    AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, cert, NID_subject_key_identifier, "hash");
    AddExtension(cert, cert, NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(cert, FKey->Key.get(), EVP_sha256()) > 0, "signing the CA certificate");

    FCaPem = CertPem(cert);
    FCaFile = FDir + "/ca.pem";
    WriteFile(FCaFile, FCaPem);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the holder and any folder
    // already made are cleaned up here before rethrowing.
    delete FKey;
    if (!FDir.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(FDir, ignored);
    }
    throw;
  }
}

TTestCa::~TTestCa() {
  delete FKey;
  std::error_code ignored;
  std::filesystem::remove_all(FDir, ignored);
}

TServerCert TTestCa::IssueServerCert(const std::vector<std::string>& dnsNames) const {
  TKey key = NewKey();
  // FIssued is mutable so this const method can number its files; each call gets a new number and
  // therefore new file names.
  int number = ++FIssued;
  std::string commonName = dnsNames.empty() ? "127.0.0.1" : dnsNames.front();
  TCert cert = NewCert(key.get(), commonName, FKey->Cert.get());
  std::string san;
  for (const std::string& dnsName : dnsNames) san += "DNS:" + dnsName + ",";
  san += "IP:127.0.0.1";
  AddExtension(cert.get(), FKey->Cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), FKey->Cert.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(cert.get(), FKey->Cert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), FKey->Cert.get(), NID_subject_key_identifier, "hash");
  AddExtension(cert.get(), FKey->Cert.get(), NID_authority_key_identifier, "keyid:always");
  AddExtension(cert.get(), FKey->Cert.get(), NID_subject_alt_name, san);
  // Signed with the CA key, so the certificate chains to the CA file.
  Check(X509_sign(cert.get(), FKey->Key.get(), EVP_sha256()) > 0, "signing a server certificate");

  TServerCert result;
  result.CertPem = CertPem(cert.get());
  result.KeyPem = KeyPem(key.get());
  result.CertFile = FDir + "/server-" + std::to_string(number) + ".pem";
  result.KeyFile = FDir + "/server-" + std::to_string(number) + "-key.pem";
  WriteFile(result.CertFile, result.CertPem);
  WriteFile(result.KeyFile, result.KeyPem);
  return result;
}
