#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The service's counters, shown at /metrics in Prometheus' text format. Per process: a
// worker-only process counts its own verifier runs but serves no page of them.
class Metrics
{
  public:
    void request(int status);
    void refusal(const std::string& reason);
    void verdict(const std::string& verdict, double seconds);
    void verifierRun();

    // The text of /metrics, with the queue's depth as the store gives it now (-1: unknown).
    std::string render(std::int64_t queueDepth);

  private:
    static constexpr double kBuckets[] = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
    std::mutex lock;
    std::map<int, std::uint64_t> requests;
    std::map<std::string, std::uint64_t> refusals;
    std::map<std::string, std::uint64_t> verdicts;
    std::uint64_t buckets[sizeof kBuckets / sizeof kBuckets[0]] = {};
    std::uint64_t verifyCount = 0;
    double verifySum = 0;
    std::uint64_t verifierRuns = 0;
};
