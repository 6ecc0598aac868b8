/*
 * Refills each key's bucket lazily from the time since its last use, all under one mutex, and
 * prunes buckets that have refilled to full once the map passes 100000 keys.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

int RateLimiter::take(const std::string& key, std::int64_t nowMillis)
{
    std::lock_guard<std::mutex> hold(lock);
    if (buckets.size() > 100000) {
        prune(nowMillis);
    }
    auto found = buckets.find(key);
    if (found == buckets.end()) {
        found = buckets.emplace(key, Bucket{capacity, nowMillis}).first;
    }
    Bucket& b = found->second;
    const std::int64_t since = std::max<std::int64_t>(0, nowMillis - b.at);
    b.tokens = std::min(capacity, b.tokens + static_cast<double>(since) * rate);
    b.at = nowMillis;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // With 6 a minute (rate 0.0001) and 0.4 tokens left: 0.6 / 0.0001 = 6000 ms, so 6 seconds; a
    // fraction rounds up, and under a second still gives 1.
    const double waitMillis = (1.0 - b.tokens) / rate;
    return std::max(1, static_cast<int>(std::ceil(waitMillis / 1000.0)));
}

void RateLimiter::prune(std::int64_t nowMillis)
{
    for (auto it = buckets.begin(); it != buckets.end();) {
        const double refilled = it->second.tokens + static_cast<double>(nowMillis - it->second.at) * rate;
        it = refilled >= capacity ? buckets.erase(it) : std::next(it);
    }
}
