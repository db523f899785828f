#include "platform/net/curl_library.h"

#include "platform/runtime/exception.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The shared library of libcurl (the OpenSSL flavour), loaded only when the first
// request is made: most runs of the program never make one, and the library brings
// many others with it.
constexpr char kLibraryName[] = "libcurl.so.4";

TCurlLibrary gLibrary;
std::once_flag gLoaded;

// The function `name` of `library` into `slot`. Throws Exception when it is missing.
template <typename TFunction>
void Bind(void* library, const char* name, TFunction& slot) {
  void* address = dlsym(library, name);
  if (address == nullptr)
    throw Exception(std::string("Cannot load the HTTP library ") + kLibraryName + ": it has no function " + name);
  slot = reinterpret_cast<TFunction>(address);
}

// Loads libcurl, binds every function of the table and initialises the library for
// the process. It stays loaded until the process ends.
void Load() {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    throw Exception(std::string("Cannot load the HTTP library ") + kLibraryName + ": " +
                    (reason != nullptr ? reason : "unknown reason"));
  }
  TCurlLibrary bound;
  Bind(library, "curl_global_init", bound.GlobalInit);
  Bind(library, "curl_easy_init", bound.EasyInit);
  Bind(library, "curl_easy_cleanup", bound.EasyCleanup);
  Bind(library, "curl_easy_setopt", bound.EasySetopt);
  Bind(library, "curl_easy_getinfo", bound.EasyGetinfo);
  Bind(library, "curl_easy_strerror", bound.EasyStrerror);
  Bind(library, "curl_multi_init", bound.MultiInit);
  Bind(library, "curl_multi_cleanup", bound.MultiCleanup);
  Bind(library, "curl_multi_add_handle", bound.MultiAddHandle);
  Bind(library, "curl_multi_remove_handle", bound.MultiRemoveHandle);
  Bind(library, "curl_multi_perform", bound.MultiPerform);
  Bind(library, "curl_multi_poll", bound.MultiPoll);
  Bind(library, "curl_multi_info_read", bound.MultiInfoRead);
  Bind(library, "curl_multi_strerror", bound.MultiStrerror);
  Bind(library, "curl_share_init", bound.ShareInit);
  Bind(library, "curl_share_cleanup", bound.ShareCleanup);
  Bind(library, "curl_share_setopt", bound.ShareSetopt);
  Bind(library, "curl_slist_append", bound.SlistAppend);
  Bind(library, "curl_slist_free_all", bound.SlistFreeAll);
  Bind(library, "curl_url", bound.UrlNew);
  Bind(library, "curl_url_cleanup", bound.UrlCleanup);
  Bind(library, "curl_url_set", bound.UrlSet);
  Bind(library, "curl_url_get", bound.UrlGet);
  Bind(library, "curl_url_strerror", bound.UrlStrerror);
  Bind(library, "curl_free", bound.Free);
  CURLcode code = bound.GlobalInit(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK)
    throw Exception(std::string("Cannot initialise the HTTP library: ") + bound.EasyStrerror(code));
  gLibrary = bound;
}

}  // namespace

const TCurlLibrary& Curl() {
  std::call_once(gLoaded, Load);
  return gLibrary;
}
