/*
 * Performs one blocking HTTP exchange through the function table of a CurlLibrary. It builds an
 * easy handle and a header list, and points libcurl at callbacks that append the body to the
 * response and poll the stop flag. It then performs the request and turns the result into a status
 * or a failure a person can read. The handle and the list are freed on every path after the handle
 * is made.
 */
#include "world/WorldHttp.h"

namespace
{

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // Returning the full byte count keeps the transfer going; libcurl treats any other return as
    // an error.
    return size * count;
}

// libcurl asks this often while an exchange runs (about once a second when nothing moves): a
// non-zero answer ends it.
int stopped(void* user, long long, long long, long long, long long)
{
    // The four transfer counters are ignored; only the flag decides.
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

HttpResponse WorldHttp::send(const HttpRequest& request, const std::atomic<bool>& stop) const
{
    HttpResponse response;
    if (!library.usable()) {
        response.failure = library.problem;
        return response;
    }
    // Each call makes and frees its own handle, so no connection is kept between exchanges.
    CurlLibrary::Handle* handle = library.easyInit();
    if (!handle) {
        response.failure = "libcurl could not start an exchange";
        return response;
    }
    CurlLibrary::List* headers = nullptr;
    for (const std::string& header : request.headers) {
        headers = library.slistAppend(headers, header.c_str());
    }
    // Zero-filled, so an empty buffer after a failure means libcurl gave no detail and
    // easyStrerror is used instead.
    char error[CurlLibrary::ERROR_SIZE] = {};
    // Progress callbacks are off by default in libcurl; setting NOPROGRESS to 0 is what makes
    // stopped get called.
    const auto set = library.easySetopt;
    set(handle, CurlLibrary::OPT_URL, request.url.c_str());
    set(handle, CurlLibrary::OPT_NOSIGNAL, 1L);
    set(handle, CurlLibrary::OPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    set(handle, CurlLibrary::OPT_TIMEOUT_MS, request.timeoutMs);
    set(handle, CurlLibrary::OPT_ERRORBUFFER, error);
    set(handle, CurlLibrary::OPT_WRITEFUNCTION, &collect);
    set(handle, CurlLibrary::OPT_WRITEDATA, &response.body);
    set(handle, CurlLibrary::OPT_NOPROGRESS, 0L);
    set(handle, CurlLibrary::OPT_XFERINFOFUNCTION, &stopped);
    set(handle, CurlLibrary::OPT_XFERINFODATA, &stop);
    if (headers) {
        set(handle, CurlLibrary::OPT_HTTPHEADER, headers);
    }
    // POSTFIELDS points at the body without copying it, which holds here because the request
    // outlives the blocking perform. The explicit size lets a binary body containing zero bytes go
    // whole.
    if (request.method == "POST") {
        set(handle, CurlLibrary::OPT_POST, 1L);
        set(handle, CurlLibrary::OPT_POSTFIELDSIZE_LARGE, static_cast<long long>(request.body.size()));
        set(handle, CurlLibrary::OPT_POSTFIELDS, request.body.data());
    } else if (request.method != "GET") {
        set(handle, CurlLibrary::OPT_CUSTOMREQUEST, request.method.c_str());
    }

    // A stop set before the exchange skips it and is reported as if the callback had aborted it.
    const int result = stop.load() ? CurlLibrary::ABORTED_BY_CALLBACK : library.easyPerform(handle);
    if (result == CurlLibrary::OK) {
        long status = 0;
        library.easyGetinfo(handle, CurlLibrary::INFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
    } else {
        // A partial body from a failed exchange is dropped. status stays 0, so answered() is
        // false.
        response.body.clear();
        response.failure = result == CurlLibrary::ABORTED_BY_CALLBACK ? std::string("the game ended first")
                           : error[0]                                 ? std::string(error)
                                      : std::string(library.easyStrerror(result));
    }
    library.easyCleanup(handle);
    library.slistFreeAll(headers);
    return response;
}
