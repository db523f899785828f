#pragma once

#include <curl/curl.h>

#include <memory>
#include <new>

// Owning handles for the libcurl objects of the HTTP service.
namespace CurlHandles {

struct TFreeEasy { void operator()(CURL* p) const { curl_easy_cleanup(p); } };
struct TFreeList { void operator()(curl_slist* p) const { curl_slist_free_all(p); } };
struct TFreeUrl { void operator()(CURLU* p) const { curl_url_cleanup(p); } };
struct TFreeText { void operator()(char* p) const { curl_free(p); } };

using TEasy = std::unique_ptr<CURL, TFreeEasy>;
using TList = std::unique_ptr<curl_slist, TFreeList>;
using TUrl = std::unique_ptr<CURLU, TFreeUrl>;
using TText = std::unique_ptr<char, TFreeText>;

// Appends a copy of `line` to `list` (which may be empty); throws std::bad_alloc
// when curl cannot.
inline void Append(TList& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

}  // namespace CurlHandles
