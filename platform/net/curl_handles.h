#pragma once

#include "platform/net/curl_library.h"

#include <memory>
#include <new>

// Owning handles for the libcurl objects of the HTTP service. They are made only
// after Curl() has answered once, so the deleters reach a bound table.
namespace CurlHandles {

struct TFreeEasy { void operator()(CURL* p) const { Curl().EasyCleanup(p); } };
struct TFreeMulti { void operator()(CURLM* p) const { Curl().MultiCleanup(p); } };
struct TFreeShare { void operator()(CURLSH* p) const { Curl().ShareCleanup(p); } };
struct TFreeList { void operator()(curl_slist* p) const { Curl().SlistFreeAll(p); } };
struct TFreeUrl { void operator()(CURLU* p) const { Curl().UrlCleanup(p); } };
struct TFreeText { void operator()(char* p) const { Curl().Free(p); } };

using TEasy = std::unique_ptr<CURL, TFreeEasy>;
using TMulti = std::unique_ptr<CURLM, TFreeMulti>;
using TShare = std::unique_ptr<CURLSH, TFreeShare>;
using TList = std::unique_ptr<curl_slist, TFreeList>;
using TUrl = std::unique_ptr<CURLU, TFreeUrl>;
using TText = std::unique_ptr<char, TFreeText>;

// Appends a copy of `line` to `list` (which may be empty); throws std::bad_alloc
// when curl cannot.
inline void Append(TList& list, const char* line) {
  curl_slist* grown = Curl().SlistAppend(list.get(), line);
  if (grown == nullptr) throw std::bad_alloc();
  list.release();
  list.reset(grown);
}

}  // namespace CurlHandles
