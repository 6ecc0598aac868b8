#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// Token buckets, one per key (a key hash, or a client's address), in memory only: nothing of
// them is stored or logged, and they are gone when the service stops. Each bucket holds up to
// `burst` requests and refills at `perMinute` a minute.
class RateLimiter
{
  public:
    RateLimiter(double perMinute, double burst) : rate(perMinute / 60000.0), capacity(burst) {}

    // Takes one request from the key's bucket at time `nowMillis`. 0 when allowed; otherwise how
    // many seconds until one is (for Retry-After), at least 1.
    int take(const std::string& key, std::int64_t nowMillis);

  private:
    struct Bucket {
        double tokens;
        std::int64_t at;
    };
    // Buckets that have refilled to full say nothing a new one would not: they are dropped when
    // the map grows.
    void prune(std::int64_t nowMillis);

    std::mutex lock;
    std::unordered_map<std::string, Bucket> buckets;
    double rate;     // tokens a millisecond
    double capacity; // tokens
};
