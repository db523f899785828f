#pragma once

#include <string>
#include <vector>

// A certificate and its private key, both PEM, in memory and as files in the
// issuing CA's folder (removed with the CA).
struct TServerCert {
  std::string CertPem;
  std::string KeyPem;
  std::string CertFile;
  std::string KeyFile;
};

// A certificate authority made at test time with OpenSSL: a fresh EC key and a
// self-signed CA certificate, written as PEM into a private temporary folder that
// the destructor removes. Nothing of it is known to the system's trust store, so a
// client trusts it only when told to (HttpTestRouting::TrustOnly(CaFile())).
// Throws std::runtime_error when OpenSSL or the file system fails.
class TTestCa {
public:
  // `commonName` names the CA in its certificate; two CAs made with the same name
  // are still different authorities (different keys).
  explicit TTestCa(const std::string& commonName = "quill box test CA");
  ~TTestCa();
  TTestCa(const TTestCa&) = delete;
  TTestCa& operator=(const TTestCa&) = delete;

  // Path of the CA certificate (PEM), valid while this object lives.
  const std::string& CaFile() const { return FCaFile; }
  const std::string& CaPem() const { return FCaPem; }
  // The private folder holding the CA's files.
  const std::string& Dir() const { return FDir; }

  // Issues a server certificate valid now for a day, for the DNS names given
  // (subject alternative names) and for the address 127.0.0.1; the first name, or
  // "127.0.0.1" without names, is the subject's common name. Each call writes a new
  // pair of files into Dir().
  TServerCert IssueServerCert(const std::vector<std::string>& dnsNames) const;

private:
  struct TKeyHolder;
  TKeyHolder* FKey;  // owned: the CA's key and certificate
  std::string FDir;
  std::string FCaFile;
  std::string FCaPem;
  mutable int FIssued = 0;
};
