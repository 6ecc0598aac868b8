#pragma once
#include <cstddef>
#include <string>

// The few calls of libcurl the world client makes, as a table of functions: filled from the
// library the game is linked with (the desktop), or from libcurl.so.4 loaded when the game runs
// (the ARM builds: a handheld's firmware may have no libcurl, and the game must start without it).
// The names and numbers below are libcurl's own, fixed by its ABI (libcurl.so.4); where the game
// is linked with libcurl they are checked against its header when compiling.
class CurlLibrary
{
  public:
    using Handle = void;
    using List = void;

    // CURLcode, CURLoption and CURLINFO values.
    static constexpr int OK = 0;
    static constexpr int ABORTED_BY_CALLBACK = 42;
    static constexpr int GLOBAL_DEFAULT = 3;
    static constexpr int OPT_WRITEDATA = 10001;
    static constexpr int OPT_URL = 10002;
    static constexpr int OPT_ERRORBUFFER = 10010;
    static constexpr int OPT_HTTPHEADER = 10023;
    static constexpr int OPT_CUSTOMREQUEST = 10036;
    static constexpr int OPT_POSTFIELDS = 10015;
    static constexpr int OPT_XFERINFODATA = 10057;
    static constexpr int OPT_NOPROGRESS = 43;
    static constexpr int OPT_POST = 47;
    static constexpr int OPT_NOSIGNAL = 99;
    static constexpr int OPT_TIMEOUT_MS = 155;
    static constexpr int OPT_CONNECTTIMEOUT_MS = 156;
    static constexpr int OPT_WRITEFUNCTION = 20011;
    static constexpr int OPT_XFERINFOFUNCTION = 20219;
    static constexpr int OPT_POSTFIELDSIZE_LARGE = 30120;
    static constexpr int INFO_RESPONSE_CODE = 0x200002;
    static constexpr std::size_t ERROR_SIZE = 256;

    using WriteFunction = std::size_t (*)(char* data, std::size_t size, std::size_t count, void* user);
    using ProgressFunction = int (*)(void* user, long long downTotal, long long downNow, long long upTotal,
                                     long long upNow);

    int (*globalInit)(long flags) = nullptr;
    Handle* (*easyInit)() = nullptr;
    int (*easySetopt)(Handle* handle, int option, ...) = nullptr;
    int (*easyPerform)(Handle* handle) = nullptr;
    int (*easyGetinfo)(Handle* handle, int info, ...) = nullptr;
    void (*easyCleanup)(Handle* handle) = nullptr;
    const char* (*easyStrerror)(int code) = nullptr;
    List* (*slistAppend)(List* list, const char* text) = nullptr;
    void (*slistFreeAll)(List* list) = nullptr;

    // Why the library cannot be used; empty when it can.
    std::string problem;
    bool usable() const { return problem.empty(); }

    // The library this build uses: the linked one, or libcurl.so.4 loaded now (once; later calls
    // give the same table).
    static const CurlLibrary& system();
    // libcurl loaded from the named file (dlopen): unusable, with the reason, when it cannot be
    // loaded or lacks one of the calls.
    static CurlLibrary load(const std::string& file);
    // The library the game is linked with; unusable in a build that is not.
    static CurlLibrary linked();
};
