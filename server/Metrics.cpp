/*
 * Keeps the service's counters in maps and arrays guarded by one mutex. request, refusal, verdict
 * and verifierRun each lock it and bump a count. render locks the same mutex and writes them all
 * as one consistent Prometheus text page, with the queue depth supplied by the caller.
 */
#include "Metrics.h"

#include <sstream>

void Metrics::request(int status)
{
    std::lock_guard<std::mutex> hold(lock);
    ++requests[status];
}

void Metrics::refusal(const std::string& reason)
{
    std::lock_guard<std::mutex> hold(lock);
    ++refusals[reason];
}

void Metrics::verdict(const std::string& verdict, double seconds)
{
    std::lock_guard<std::mutex> hold(lock);
    ++verdicts[verdict];
    // Buckets are cumulative, as Prometheus histograms require: a 0.3 s run adds to the 0.5, 1,
    // 2.5, 5, 10 and 30 buckets. A run over 30 s lands in none of them and counts only in
    // verifyCount.
    for (std::size_t i = 0; i < sizeof kBuckets / sizeof kBuckets[0]; ++i) {
        if (seconds <= kBuckets[i]) {
            ++buckets[i];
        }
    }
    ++verifyCount;
    verifySum += seconds;
}

void Metrics::verifierRun()
{
    std::lock_guard<std::mutex> hold(lock);
    ++verifierRuns;
}

std::string Metrics::render(std::int64_t queueDepth)
{
    std::lock_guard<std::mutex> hold(lock);
    std::ostringstream out;
    out << "# HELP helixir_queue_depth Replays waiting for the verifier.\n"
           "# TYPE helixir_queue_depth gauge\n"
        << "helixir_queue_depth " << queueDepth << "\n";
    out << "# HELP helixir_verify_seconds Time of a verifier run, from its start to its verdict.\n"
           "# TYPE helixir_verify_seconds histogram\n";
    for (std::size_t i = 0; i < sizeof kBuckets / sizeof kBuckets[0]; ++i) {
        out << "helixir_verify_seconds_bucket{le=\"" << kBuckets[i] << "\"} " << buckets[i] << "\n";
    }
    // The +Inf bucket holds every run, so it repeats the count.
    out << "helixir_verify_seconds_bucket{le=\"+Inf\"} " << verifyCount << "\n"
        << "helixir_verify_seconds_sum " << verifySum << "\n"
        << "helixir_verify_seconds_count " << verifyCount << "\n";
    out << "# HELP helixir_verifier_runs_total Verifier child processes started.\n"
           "# TYPE helixir_verifier_runs_total counter\n"
        << "helixir_verifier_runs_total " << verifierRuns << "\n";
    out << "# HELP helixir_verdicts_total Verdicts recorded, by verdict.\n"
           "# TYPE helixir_verdicts_total counter\n";
    // The maps iterate in key order, so labelled lines come out sorted and in the same order
    // between scrapes.
    for (const auto& [name, count] : verdicts) {
        out << "helixir_verdicts_total{verdict=\"" << name << "\"} " << count << "\n";
    }
    out << "# HELP helixir_refusals_total Requests refused, by reason.\n"
           "# TYPE helixir_refusals_total counter\n";
    for (const auto& [reason, count] : refusals) {
        out << "helixir_refusals_total{reason=\"" << reason << "\"} " << count << "\n";
    }
    out << "# HELP helixir_requests_total Requests answered, by status.\n"
           "# TYPE helixir_requests_total counter\n";
    for (const auto& [status, count] : requests) {
        out << "helixir_requests_total{code=\"" << status << "\"} " << count << "\n";
    }
    return out.str();
}
