#pragma once

#include <curl/curl.h>

// The libcurl functions the HTTP service calls, reached through this table only:
// the program does not link libcurl but loads it at the first request.
struct TCurlLibrary {
  CURLcode (*GlobalInit)(long flags);
  CURL* (*EasyInit)();
  void (*EasyCleanup)(CURL* handle);
  CURLcode (*EasySetopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*EasyGetinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*EasyStrerror)(CURLcode code);
  CURLM* (*MultiInit)();
  CURLMcode (*MultiCleanup)(CURLM* multi);
  CURLMcode (*MultiAddHandle)(CURLM* multi, CURL* handle);
  CURLMcode (*MultiRemoveHandle)(CURLM* multi, CURL* handle);
  CURLMcode (*MultiPerform)(CURLM* multi, int* running);
  CURLMcode (*MultiPoll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready);
  CURLMsg* (*MultiInfoRead)(CURLM* multi, int* queued);
  const char* (*MultiStrerror)(CURLMcode code);
  CURLSH* (*ShareInit)();
  CURLSHcode (*ShareCleanup)(CURLSH* share);
  CURLSHcode (*ShareSetopt)(CURLSH* share, CURLSHoption option, ...);
  curl_slist* (*SlistAppend)(curl_slist* list, const char* line);
  void (*SlistFreeAll)(curl_slist* list);
  CURLU* (*UrlNew)();
  void (*UrlCleanup)(CURLU* url);
  CURLUcode (*UrlSet)(CURLU* url, CURLUPart part, const char* text, unsigned flags);
  CURLUcode (*UrlGet)(CURLU* url, CURLUPart part, char** text, unsigned flags);
  const char* (*UrlStrerror)(CURLUcode code);
  void (*Free)(void* pointer);
};

// The table, with libcurl loaded, bound and initialised for the process at the first
// call. Throws Exception when libcurl cannot be loaded, lacks a function or cannot
// be started (a later call tries again).
const TCurlLibrary& Curl();
