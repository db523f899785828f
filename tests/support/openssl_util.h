#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

// Owning handles for the OpenSSL objects the test support uses, and the error text
// of a failed OpenSSL call.
namespace OpenSslUtil {

struct TFreeKey { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct TFreeCert { void operator()(X509* p) const { X509_free(p); } };
struct TFreeBio { void operator()(BIO* p) const { BIO_free(p); } };
struct TFreeCtx { void operator()(SSL_CTX* p) const { SSL_CTX_free(p); } };
struct TFreeSsl { void operator()(SSL* p) const { SSL_free(p); } };

using TKey = std::unique_ptr<EVP_PKEY, TFreeKey>;
using TCert = std::unique_ptr<X509, TFreeCert>;
using TBio = std::unique_ptr<BIO, TFreeBio>;
using TCtx = std::unique_ptr<SSL_CTX, TFreeCtx>;
using TSsl = std::unique_ptr<SSL, TFreeSsl>;

// Throws std::runtime_error with `what` and OpenSSL's queued error text (the queue
// is emptied).
[[noreturn]] void Fail(const std::string& what);

// Throws through Fail(what) when `ok` is false.
inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

}  // namespace OpenSslUtil
