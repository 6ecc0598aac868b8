#pragma once
#include "Metrics.h"
#include "RateLimiter.h"
#include "Store.h"
#include "SubmissionChecks.h"
#include "VerifierChild.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
struct Request;
struct Response;
} // namespace httplib

struct ServiceConfig {
    std::string host = "127.0.0.1";
    int port = 8080;
    bool listen = true; // false: a worker-only process
    bool api = true;    // false: only /metrics and /healthz are answered (a worker-only process's)
    int workers = 1;
    std::string pageDir;      // the browser build, served from the same origin; empty: none
    std::string verifierPath; // helixir-verifier
    bool behindProxy = false; // take the client's address from X-Real-IP when the peer is this machine
    std::uint32_t rules = 0;  // the table's rules fingerprint (the current season)
    SubmissionBounds bounds;
    VerifierLimits limits;
    // Rate limits, in requests a minute and bursts.
    double keyPerMinute = 6, keyBurst = 10;
    double addressPerMinute = 30, addressBurst = 30;
    double ticketsPerMinute = 30, ticketsBurst = 30;
};

// The world table's service: the HTTP API of world-api.md over a store, and the workers that take
// replays from the store's queue and run the verifier child on them.
class Service
{
  public:
    using Now = std::function<std::int64_t()>; // Unix milliseconds

    Service(ServiceConfig config, Store& store, Now now);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Starts the workers and, when listening, binds the port; false (with the reason on
    // standard error) when the port cannot be had.
    bool start();
    // The port bound (useful with port 0).
    int boundPort() const { return port; }
    // Serves until stop() (blocks); returns at once for a worker-only process.
    void serve();
    // Stops listening and the workers (a verifier run in progress finishes first).
    void stop();
    // Blocks until stop() was called.
    void waitForStop();

  private:
    void routes();
    void workerLoop(int index);
    void housekeeping();

    void postTicket(const httplib::Request& req, httplib::Response& res);
    void postSubmission(const httplib::Request& req, httplib::Response& res);
    void getSubmission(const httplib::Request& req, httplib::Response& res);
    void getTable(const httplib::Request& req, httplib::Response& res);
    void getSeasons(const httplib::Request& req, httplib::Response& res);
    void getReplay(const httplib::Request& req, httplib::Response& res);
    void deleteEntry(const httplib::Request& req, httplib::Response& res);

    void refuse(httplib::Response& res, const Refusal& refusal);
    std::string clientAddress(const httplib::Request& req) const;

    ServiceConfig config;
    Store& store;
    Now now;
    Metrics metrics;
    RateLimiter keyLimiter, addressLimiter, ticketLimiter;
    std::unique_ptr<httplib::Server> http;
    int port = 0;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::mutex wakeLock;
    std::condition_variable wake; // a new job was queued, or the service stops
};
