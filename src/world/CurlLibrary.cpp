/*
 * Fills the CurlLibrary function table in one of two ways, chosen at build time: by pointing at
 * the linked libcurl, or by looking each call up with dlsym in a library opened with dlopen. A
 * build with neither gets a table with only problem set. system() builds the table for this build
 * once, runs the global init on it when it is usable, and hands that same table to every caller.
 * Callers check usable() before calling through the table.
 */
#include "world/CurlLibrary.h"

#if HELIXIR_CURL_LINKED
#include <curl/curl.h>
#endif
#if HELIXIR_CURL_LOADED
#include <dlfcn.h>
#endif

namespace
{

#if HELIXIR_CURL_LOADED
template <typename Function> bool find(void* library, const char* name, Function& out, std::string& problem)
{
    // Looks up one symbol. On a miss, only the first missing name is recorded, so the message
    // names the earliest lookup that failed.
    void* found = ::dlsym(library, name);
    if (!found) {
        if (problem.empty()) {
            problem = std::string("the libcurl found has no ") + name;
        }
        return false;
    }
    // POSIX allows a dlsym result to be converted to a function pointer; Function is the member's
    // own pointer type.
    out = reinterpret_cast<Function>(found);
    return true;
}
#endif

} // namespace

#if HELIXIR_CURL_LINKED
// The numbers written out in CurlLibrary.h are libcurl's.
static_assert(CurlLibrary::OK == CURLE_OK);
static_assert(CurlLibrary::ABORTED_BY_CALLBACK == CURLE_ABORTED_BY_CALLBACK);
static_assert(CurlLibrary::GLOBAL_DEFAULT == CURL_GLOBAL_DEFAULT);
static_assert(CurlLibrary::OPT_WRITEDATA == CURLOPT_WRITEDATA);
static_assert(CurlLibrary::OPT_URL == CURLOPT_URL);
static_assert(CurlLibrary::OPT_ERRORBUFFER == CURLOPT_ERRORBUFFER);
static_assert(CurlLibrary::OPT_HTTPHEADER == CURLOPT_HTTPHEADER);
static_assert(CurlLibrary::OPT_CUSTOMREQUEST == CURLOPT_CUSTOMREQUEST);
static_assert(CurlLibrary::OPT_POSTFIELDS == CURLOPT_POSTFIELDS);
static_assert(CurlLibrary::OPT_XFERINFODATA == CURLOPT_XFERINFODATA);
static_assert(CurlLibrary::OPT_NOPROGRESS == CURLOPT_NOPROGRESS);
static_assert(CurlLibrary::OPT_POST == CURLOPT_POST);
static_assert(CurlLibrary::OPT_NOSIGNAL == CURLOPT_NOSIGNAL);
static_assert(CurlLibrary::OPT_TIMEOUT_MS == CURLOPT_TIMEOUT_MS);
static_assert(CurlLibrary::OPT_CONNECTTIMEOUT_MS == CURLOPT_CONNECTTIMEOUT_MS);
static_assert(CurlLibrary::OPT_WRITEFUNCTION == CURLOPT_WRITEFUNCTION);
static_assert(CurlLibrary::OPT_XFERINFOFUNCTION == CURLOPT_XFERINFOFUNCTION);
static_assert(CurlLibrary::OPT_POSTFIELDSIZE_LARGE == CURLOPT_POSTFIELDSIZE_LARGE);
static_assert(CurlLibrary::INFO_RESPONSE_CODE == CURLINFO_RESPONSE_CODE);
static_assert(CurlLibrary::ERROR_SIZE == CURL_ERROR_SIZE);
// ProgressFunction passes transfer sizes as long long, so long long must be as wide as libcurl's
// curl_off_t.
static_assert(sizeof(curl_off_t) == sizeof(long long));
#endif

CurlLibrary CurlLibrary::linked()
{
    CurlLibrary library;
#if HELIXIR_CURL_LINKED
    // Captureless lambdas convert to plain function pointers, which turn libcurl's enum results
    // and handle types into the table's int and void types.
    library.globalInit = [](long flags) { return static_cast<int>(curl_global_init(flags)); };
    library.easyInit = [] { return static_cast<Handle*>(curl_easy_init()); };
    // The variadic setopt and getinfo are stored with an int option in place of libcurl's enum
    // parameter.
    library.easySetopt = reinterpret_cast<int (*)(Handle*, int, ...)>(&curl_easy_setopt);
    library.easyPerform = [](Handle* handle) { return static_cast<int>(curl_easy_perform(handle)); };
    library.easyGetinfo = reinterpret_cast<int (*)(Handle*, int, ...)>(&curl_easy_getinfo);
    library.easyCleanup = [](Handle* handle) { curl_easy_cleanup(handle); };
    library.easyStrerror = [](int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); };
    library.slistAppend = [](List* list, const char* text) {
        return static_cast<List*>(curl_slist_append(static_cast<curl_slist*>(list), text));
    };
    library.slistFreeAll = [](List* list) { curl_slist_free_all(static_cast<curl_slist*>(list)); };
#else
    library.problem = "this build of the game is not linked with libcurl";
#endif
    return library;
}

CurlLibrary CurlLibrary::load(const std::string& file)
{
    CurlLibrary library;
#if HELIXIR_CURL_LOADED
    // Kept loaded for the life of the process: its calls may be in use until the end.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        // The message carries dlerror's text, or the file name when dlerror gives none.
        library.problem = "no libcurl could be loaded (" + (why ? std::string(why) : file) + ")";
        return library;
    }
    std::string& problem = library.problem;
    // All nine lookups run even after a miss. problem stays empty only if every lookup succeeded;
    // otherwise it keeps the first missing name.
    find(handle, "curl_global_init", library.globalInit, problem);
    find(handle, "curl_easy_init", library.easyInit, problem);
    find(handle, "curl_easy_setopt", library.easySetopt, problem);
    find(handle, "curl_easy_perform", library.easyPerform, problem);
    find(handle, "curl_easy_getinfo", library.easyGetinfo, problem);
    find(handle, "curl_easy_cleanup", library.easyCleanup, problem);
    find(handle, "curl_easy_strerror", library.easyStrerror, problem);
    find(handle, "curl_slist_append", library.slistAppend, problem);
    find(handle, "curl_slist_free_all", library.slistFreeAll, problem);
#else
    library.problem = "this build of the game cannot load libcurl (" + file + ")";
#endif
    return library;
}

const CurlLibrary& CurlLibrary::system()
{
#if HELIXIR_CURL_LINKED
    // A function-local static is initialised once, even when first calls come at the same time, so
    // the global init runs at most once per process.
    static const CurlLibrary library = [] {
        CurlLibrary linkedLibrary = linked();
        linkedLibrary.globalInit(GLOBAL_DEFAULT);
        return linkedLibrary;
    }();
#else
    static const CurlLibrary library = [] {
        CurlLibrary loaded = load("libcurl.so.4");
        // An unusable table may hold null pointers, so the global init is called only when every
        // lookup succeeded.
        if (loaded.usable()) {
            loaded.globalInit(GLOBAL_DEFAULT);
        }
        return loaded;
    }();
#endif
    return library;
}
