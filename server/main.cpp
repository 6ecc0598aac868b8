// helixir-server: the world table's service. See docs/world-table.md.

#include "Service.h"
#include "Store.h"
#include "core/replay/RulesFingerprint.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Printed to stdout for --help, and to stderr after each usage error.
const char* const kUsage =
    "Usage: helixir-server [--listen ADDR:PORT|none] [--db PATH|postgresql://...] [--workers N]\n"
    "                      [--page DIR] [--verifier PATH] [--verify-seconds N] [--behind-proxy]\n"
    "                      [--metrics ADDR:PORT]\n"
    "       helixir-server hide ID --reason TEXT [--db ...]\n"
    "       helixir-server unhide ID --reason TEXT [--db ...]\n"
    "\n"
    "  --listen ADDR:PORT  where to answer HTTP (default 127.0.0.1:8080; port 0: any free port,\n"
    "                      said on standard error); none: a worker-only process\n"
    "  --db PATH           the SQLite file (default world.sqlite), or a PostgreSQL URL\n"
    "  --workers N         verifier workers in this process (default 1; 0: none)\n"
    "  --page DIR          serve the browser build in DIR from the same origin\n"
    "  --verifier PATH     the verifier program (default: helixir-verifier beside this one, or in\n"
    "                      ../libexec/helixir/ from its folder)\n"
    "  --verify-seconds N  a verifier run is killed after N seconds (default 30; 1 to 600); a\n"
    "                      worker holds its job for twice that, then another may take it\n"
    "  --behind-proxy      take the client's address from X-Real-IP when the peer is this machine\n"
    "                      (nginx in front); for the rate limits only, never stored\n"
    "  --metrics ADDR:PORT with --listen none: answer /metrics and /healthz there (port 0: any\n"
    "                      free port, said on standard error)\n";

// Wall-clock milliseconds since the Unix epoch. They are used for moderation log times and passed
// to the Service as its clock.
std::int64_t unixMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Exit status 2 marks a command-line error, set apart from 1, which is used for store failures.
int usage(const std::string& why)
{
    std::fprintf(stderr, "helixir-server: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// At most six digits, so atoi cannot overflow an int, and the range is checked afterwards. "+5"
// and "-1" fail the digit test.
bool parseNumber(const std::string& text, int low, int high, int& out)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    out = std::atoi(text.c_str());
    return out >= low && out <= high;
}

// ADDR:PORT (an IPv6 address in brackets) into its host and port; false when it is not one.
bool parseAddress(const std::string& text, std::string& host, int& port)
{
    // The last colon separates the port, so an IPv6 address keeps its inner colons: [::1]:8080
    // gives host ::1 and port 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || !parseNumber(text.substr(colon + 1), 0, 65535, port)) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return true;
}

std::string operatorName()
{
    // Falls back to the numeric id, for example "uid 1001", when the user has no passwd entry.
    if (const passwd* pw = getpwuid(getuid())) {
        return pw->pw_name;
    }
    return "uid " + std::to_string(getuid());
}

// hide ID --reason TEXT --db ..., and unhide.
int moderate(bool hide, const std::vector<std::string>& args)
{
    std::string id, reason, db = "world.sqlite";
    bool haveReason = false;
    // Options may come in any order. The first word not starting with "--" is the id, and a second
    // such word is an error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--reason" && i + 1 < args.size()) {
            reason = args[++i];
            haveReason = true;
        } else if (args[i] == "--db" && i + 1 < args.size()) {
            db = args[++i];
        } else if (id.empty() && args[i].rfind("--", 0) != 0) {
            id = args[i];
        } else {
            return usage("cannot read " + args[i]);
        }
    }
    // An empty --reason value counts as missing.
    if (id.empty() || !haveReason || reason.empty()) {
        return usage(std::string(hide ? "hide" : "unhide") + " needs an id and --reason");
    }
    try {
        const std::unique_ptr<Store> store = openStore(db);
        // migrate runs first, so moderation also works on a new or older database.
        store->migrate();
        const std::string by = operatorName();
        // The operator's login and the current time are stored with the reason. A false result
        // means no entry has that id.
        const bool done =
            hide ? store->hide(id, reason, by, unixMillis()) : store->unhide(id, reason, by, unixMillis());
        if (!done) {
            std::fprintf(stderr, "helixir-server: no entry %s\n", id.c_str());
            return 1;
        }
        std::printf("%s %s: %s (logged for %s)\n", hide ? "Hidden" : "Shown again", id.c_str(),
                    reason.c_str(), by.c_str());
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "helixir-server: %s\n", e.what());
        return 1;
    }
}
} // namespace

int main(int argc, char** argv)
{
    // hide and unhide are recognised only as the first argument; anywhere else they are unknown
    // options.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "hide" || args[0] == "unhide")) {
        return moderate(args[0] == "hide", std::vector<std::string>(args.begin() + 1, args.end()));
    }
    ServiceConfig config;
    std::string db = "world.sqlite";
    std::string listen = "127.0.0.1:8080";
    std::string metricsListen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--behind-proxy") {
            config.behindProxy = true;
        } else if (!hasValue) {
            return usage(a == "--listen" || a == "--db" || a == "--workers" || a == "--page" ||
                                 a == "--verifier" || a == "--verify-seconds" || a == "--metrics"
                             ? a + " needs a value"
                             : "unknown option " + a);
        } else if (a == "--listen") {
            listen = args[++i];
        } else if (a == "--metrics") {
            metricsListen = args[++i];
        } else if (a == "--db") {
            db = args[++i];
        } else if (a == "--workers") {
            if (!parseNumber(args[++i], 0, 64, config.workers)) {
                return usage("--workers takes 0 to 64");
            }
        } else if (a == "--page") {
            config.pageDir = args[++i];
        } else if (a == "--verifier") {
            config.verifierPath = args[++i];
        } else if (a == "--verify-seconds") {
            int seconds = 0;
            if (!parseNumber(args[++i], 1, 600, seconds)) {
                return usage("--verify-seconds takes 1 to 600");
            }
            // One number sets both bounds: 45 gives a wall bound of 45000 ms and 45 CPU seconds.
            config.limits.wallMillis = static_cast<unsigned>(seconds) * 1000;
            config.limits.cpuSeconds = static_cast<unsigned>(seconds);
        } else {
            return usage("unknown option " + a);
        }
    }
    // With none, the process has no listener unless --metrics is given. In that case it listens
    // only for metrics, with the API turned off.
    if (listen == "none") {
        config.listen = false;
        if (config.workers == 0) {
            return usage("--listen none with no workers has nothing to do");
        }
        if (!metricsListen.empty()) {
            // A worker-only process answers its own metrics, and nothing else.
            if (!parseAddress(metricsListen, config.host, config.port)) {
                return usage("--metrics takes ADDR:PORT");
            }
            config.listen = true;
            config.api = false;
        }
    } else if (!metricsListen.empty()) {
        return usage("--metrics is for a worker-only process (--listen none): a listening one answers "
                     "/metrics itself");
    } else if (!parseAddress(listen, config.host, config.port)) {
        return usage("--listen takes ADDR:PORT or none");
    }
    // The page folder needs read and search permission.
    if (!config.pageDir.empty() && access(config.pageDir.c_str(), R_OK | X_OK) != 0) {
        return usage("--page: cannot read " + config.pageDir);
    }
    if (config.verifierPath.empty()) {
        config.verifierPath = defaultVerifierPath();
    }
    // The verifier program is checked only when this process runs workers.
    if (config.workers > 0 && access(config.verifierPath.c_str(), X_OK) != 0) {
        return usage("no verifier program at " + config.verifierPath + " (--verifier PATH)");
    }
    // This fingerprint is what checkReplayHeader compares each submitted replay against.
    config.rules = rulesFingerprint();

    // Signals are taken by one thread (sigwait); every other thread starts with them blocked.
    sigset_t stopSignals;
    // The signals are blocked before any thread exists, so every thread inherits the mask and
    // SIGINT or SIGTERM can only be taken through sigwait. SIGPIPE is ignored, so writes to closed
    // sockets return errors instead.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Store> store;
    try {
        store = openStore(db);
        // migrate returns the schema version found before it ran. A change is reported but is not
        // an error.
        const int before = store->migrate();
        if (before != Store::kSchemaVersion) {
            std::fprintf(stderr, "helixir-server: the database's schema went from version %d to %d\n", before,
                         Store::kSchemaVersion);
        }
    } catch (const StoreError& e) {
        std::fprintf(stderr, "helixir-server: %s\n", e.what());
        return 1;
    }
    Service service(config, *store, unixMillis);
    if (!service.start()) {
        return 1;
    }
    // Joined before the service goes: a stop from a signal must be over before the service it
    // stops is destroyed.
    std::thread signals([&service, stopSignals] {
        // sigwait returns with whichever of the two signals arrives first.
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.stop();
    });
    // Three modes follow: a worker process that answers only metrics, a full API listener, or
    // workers with no listener that wait for a stop.
    if (!config.api) {
        std::fprintf(stderr, "helixir-server: %d worker%s on %s, rules %08x, metrics on %s:%d\n",
                     config.workers, config.workers == 1 ? "" : "s",
                     db.rfind("postgres", 0) == 0 ? "PostgreSQL" : db.c_str(),
                     static_cast<unsigned>(config.rules), config.host.c_str(), service.boundPort());
        service.serve();
    } else if (config.listen) {
        std::fprintf(stderr, "helixir-server: listening on %s:%d, rules %08x, %d worker%s, database %s\n",
                     config.host.c_str(), service.boundPort(), static_cast<unsigned>(config.rules),
                     config.workers, config.workers == 1 ? "" : "s",
                     db.rfind("postgres", 0) == 0 ? "PostgreSQL" : db.c_str());
        service.serve();
    } else {
        std::fprintf(stderr, "helixir-server: %d worker%s on %s, rules %08x\n", config.workers,
                     config.workers == 1 ? "" : "s", db.rfind("postgres", 0) == 0 ? "PostgreSQL" : db.c_str(),
                     static_cast<unsigned>(config.rules));
        service.waitForStop();
    }
    // Reached whether serve or waitForStop ended because of the signal thread's stop or for
    // another reason.
    service.stop();
    // The signal thread, still waiting when the service stopped for another reason, is woken by a
    // signal of its own (pending on it alone: every thread has both blocked).
    pthread_kill(signals.native_handle(), SIGTERM);
    // The join must finish before service is destroyed at the end of main.
    signals.join();
    return 0;
}
