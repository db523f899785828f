#include "platform/net/curl_library.h"

#include "platform/runtime/exception.h"

#include <mutex>
#include <string>

namespace {

std::once_flag gStarted;

const TCurlLibrary kLinked = {
    curl_global_init,     curl_easy_init,          curl_easy_cleanup,    curl_easy_setopt,
    curl_easy_getinfo,    curl_easy_strerror,      curl_multi_init,      curl_multi_cleanup,
    curl_multi_add_handle, curl_multi_remove_handle, curl_multi_perform, curl_multi_poll,
    curl_multi_info_read, curl_multi_strerror,     curl_share_init,      curl_share_cleanup,
    curl_share_setopt,    curl_slist_append,    curl_slist_free_all,
    curl_url,             curl_url_cleanup,        curl_url_set,         curl_url_get,
    curl_url_strerror,    curl_free,
};

}  // namespace

const TCurlLibrary& Curl() {
  std::call_once(gStarted, [] {
    CURLcode code = kLinked.GlobalInit(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
      throw Exception(std::string("Cannot initialise the HTTP library: ") + kLinked.EasyStrerror(code));
  });
  return kLinked;
}
