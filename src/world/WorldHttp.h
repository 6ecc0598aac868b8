#pragma once
#include "world/CurlLibrary.h"

#include <atomic>
#include <string>
#include <vector>

// One HTTP exchange with a world table, through libcurl, on the calling thread.
struct HttpRequest {
    std::string method = "GET"; // GET, POST
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;                 // sent as it is with a POST
    long connectTimeoutMs = 10000;
    long timeoutMs = 60000; // the whole exchange
};

struct HttpResponse {
    // The answer's status; 0 when none came (no network, refused, a timeout, aborted).
    int status = 0;
    std::string body;
    // Why no answer came, for a person.
    std::string failure;
    bool answered() const { return status != 0; }
};

class WorldHttp
{
  public:
    explicit WorldHttp(const CurlLibrary& curl) : library(curl) {}

    // Sends the request and waits for its answer. `stop` set meanwhile (by another thread) ends
    // the exchange within about a second, as unanswered.
    HttpResponse send(const HttpRequest& request, const std::atomic<bool>& stop) const;

  private:
    const CurlLibrary& library;
};
