#pragma once

#include <curl/curl.h>

// The libcurl functions the HTTP service calls, reached through this table only:
// the program does not link libcurl but loads it at the first request.
// Each member has the type of curl's own declaration of the function, so a
// mismatch cannot compile.
struct TCurlLibrary {
  decltype(&curl_global_init) GlobalInit;
  decltype(&curl_easy_init) EasyInit;
  decltype(&curl_easy_cleanup) EasyCleanup;
  decltype(&curl_easy_setopt) EasySetopt;
  decltype(&curl_easy_getinfo) EasyGetinfo;
  decltype(&curl_easy_strerror) EasyStrerror;
  decltype(&curl_multi_init) MultiInit;
  decltype(&curl_multi_cleanup) MultiCleanup;
  decltype(&curl_multi_add_handle) MultiAddHandle;
  decltype(&curl_multi_remove_handle) MultiRemoveHandle;
  decltype(&curl_multi_perform) MultiPerform;
  decltype(&curl_multi_poll) MultiPoll;
  decltype(&curl_multi_info_read) MultiInfoRead;
  decltype(&curl_multi_strerror) MultiStrerror;
  decltype(&curl_share_init) ShareInit;
  decltype(&curl_share_cleanup) ShareCleanup;
  decltype(&curl_share_setopt) ShareSetopt;
  decltype(&curl_slist_append) SlistAppend;
  decltype(&curl_slist_free_all) SlistFreeAll;
  decltype(&curl_url) UrlNew;
  decltype(&curl_url_cleanup) UrlCleanup;
  decltype(&curl_url_set) UrlSet;
  decltype(&curl_url_get) UrlGet;
  decltype(&curl_url_strerror) UrlStrerror;
  decltype(&curl_free) Free;
};

// The table, with libcurl loaded, bound and initialised for the process at the first
// call. Throws Exception when libcurl cannot be loaded, lacks a function or cannot
// be started (a later call tries again).
const TCurlLibrary& Curl();
