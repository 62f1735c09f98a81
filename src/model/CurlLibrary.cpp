// The functions of libcurl that the program calls (downloads and uploads of phrase
// files, the mail and web-service macros), each forwarding to the library opened on
// the first call (core/LazyLibrary.h). Without the library each answers libcurl's own
// failure, and curl_easy_strerror the reason the library is missing.

#include "core/LazyLibrary.h"
#include "LibraryNames.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {

TLazyLibrary& CurlLib()
{
    static TLazyLibrary library("the network library", QUILLET_CURL_SONAME);
    return library;
}

} // namespace

// libcurl declares its two variadic functions with an enumeration before the "...";
// the enumeration's values are ints and travel as ints, which clang's check of
// va_start does not know.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_init);
    return real ? real() : nullptr;
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_setopt);
    if (!real)
        return CURLE_FAILED_INIT;
    // The option's number tells the type of its one argument, as libcurl reads it.
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = real(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        rc = real(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        rc = real(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        rc = real(curl, option, va_arg(args, curl_off_t));
    else
        rc = real(curl, option, va_arg(args, void*));
    va_end(args);
    return rc;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_getinfo);
    if (!real)
        return CURLE_FAILED_INIT;
    // Every item is answered through a pointer.
    va_list args;
    va_start(args, info);
    const CURLcode rc = real(curl, info, va_arg(args, void*));
    va_end(args);
    return rc;
}

CURLcode curl_easy_perform(CURL* curl)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_perform);
    return real ? real(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_cleanup);
    if (real)
        real(curl);
}

const char* curl_easy_strerror(CURLcode code)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_easy_strerror);
    return real ? real(code) : CurlLib().Error();
}

curl_slist* curl_slist_append(curl_slist* list, const char* data)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_slist_append);
    return real ? real(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_slist_free_all);
    if (real)
        real(list);
}

CURLM* curl_multi_init(void)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_init);
    return real ? real() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_add_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_remove_handle);
    return real ? real(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_perform);
    return real ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int* ret)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_poll);
    return real ? real(multi, extra, count, timeoutMs, ret) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_info_read);
    return real ? real(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    LAZY_LIBRARY_FUNCTION(CurlLib(), curl_multi_cleanup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

} // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
