/*
 * Every route handler takes the one mutex, and tests read what was recorded through locked copies.
 * Ticket and submission requests first pass waitIfHeld, which parks them while hold() is in force;
 * status and table requests are never held. A submission goes through a fixed chain: it is added
 * to tried, checked for a Bearer key of 64 characters, checked against takenKeys, checked against
 * the next queued refusal, and only then added to taken. The status route answers from the last
 * taken submission and the public state field, and the table route answers from the public table
 * vector.
 */
#pragma once
// A stand-in for a world table, in the test's own process: cpp-httplib on a free port of
// 127.0.0.1, answering in the shapes of the table's HTTP API (tickets, submissions, their status,
// the table), with answers a test chooses, and able to hold its answers until the test lets them
// go (a slow or hanging table). It keeps what it was sent.
#include <arpa/inet.h>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport
{

class WorldStandIn
{
  public:
    // One request to /api/submissions as received: the body and four headers, each empty when the
    // request lacks it.
    struct Submission {
        std::string body;
        std::string name;
        std::string ticket; // empty: none sent
        std::string authorization;
        std::string contentType;
    };
    // An answer to a submission other than the usual 202: the status and the error's reason.
    struct Refusal {
        // A status of 0 refuses nothing, but the entry is still used up, so the submission it
        // meets is taken as usual.
        int status = 0;
        std::string reason;
        std::string message;
    };
    // One row served by /api/table; rank is sent as given, with no sorting.
    struct Entry {
        int rank;
        std::string name, tag;
        long score;
        std::string character;
        bool live;
    };

    WorldStandIn()
    {
        server.Post("/api/tickets", [this](const httplib::Request&, httplib::Response& res) {
            // waitIfHeld runs before the lock is taken because it locks the same non-recursive
            // mutex itself and gives it up while waiting; holding the lock here would block every
            // other handler and release().
            waitIfHeld();
            std::lock_guard<std::mutex> lock(mutex);
            ++ticketsIssued;
            json(res, 201,
                 "{\"ticket\": \"t" + std::to_string(ticketsIssued) + "-0123\", \"issued\": 1700000000000}");
        });
        server.Post("/api/submissions", [this](const httplib::Request& req, httplib::Response& res) {
            waitIfHeld();
            std::lock_guard<std::mutex> lock(mutex);
            Submission s{req.body, req.get_header_value("X-Helixir-Name"),
                         req.get_header_value("X-Helixir-Ticket"), req.get_header_value("Authorization"),
                         req.get_header_value("Content-Type")};
            // Recorded before any check, so tried also keeps the submissions that are refused.
            tried.push_back(s);
            // The key is what follows the Bearer prefix; the next check asks for both that prefix
            // and exactly 64 characters, and answers 401 otherwise.
            const std::string key = s.authorization.substr(std::string("Bearer ").size());
            if (s.authorization.compare(0, 7, "Bearer ") != 0 || key.size() != 64) {
                return error(res, 401, "bad-key", "The key is not one a client makes.");
            }
            if (takenKeys.count(key)) {
                return error(res, 409, "tag-taken", "The tag of this key is taken: make a new key.");
            }
            // Queued refusals are used one per submission that passes the key checks, in the order
            // refuseNext queued them.
            if (!refusals.empty()) {
                const Refusal r = refusals.front();
                refusals.erase(refusals.begin());
                if (r.status) {
                    return error(res, r.status, r.reason, r.message);
                }
            }
            taken.push_back(s);
            // The id is 63 zeros and then the last digit of the count taken, 64 characters in all:
            // the third taken ends in 3, and the eleventh repeats the first's id, ending in 1.
            const std::string id = std::string(63, '0') + std::to_string(taken.size() % 10);
            // With a note set by notLive, the answer also carries live false and that note.
            json(res, 202,
                 "{\"id\": \"" + id + "\", \"status\": \"/api/submissions/" + id + "\"" +
                     (liveNote.empty() ? "" : ", \"live\": false, \"note\": \"" + liveNote + "\"") + "}");
        });
        // Any lowercase hex id matches, issued or not, and each request is counted in statusAsked.
        server.Get(R"(/api/submissions/([0-9a-f]+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       std::lock_guard<std::mutex> lock(mutex);
                       ++statusAsked;
                       // The answer is live only when something was taken, the last one came with
                       // a ticket, and no notLive note is set; a submission sent without a ticket
                       // reads as not live.
                       const bool live = !taken.empty() && !taken.back().ticket.empty() && liveNote.empty();
                       json(res, 200,
                            "{\"id\": \"" + req.matches[1].str() + "\", \"state\": \"" + state +
                                "\", \"verdict\": \"Verified: the recorded score is the score the game "
                                "reaches.\", \"live\": " +
                                (live ? "true" : "false") + ", \"rank\": 3, \"entry\": {\"name\": \"" +
                                (taken.empty() ? "" : taken.back().name) + "\", \"tag\": \"K3Q9\"}}");
                   });
        server.Get("/api/table", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // The top parameter is kept for the test to check; it does not limit the entries sent.
            tableQuery = req.get_param_value("top");
            std::string list;
            for (const Entry& e : table) {
                list += std::string(list.empty() ? "" : ", ") + "{\"id\": \"ab\", \"name\": \"" + e.name +
                        "\", \"tag\": \"" + e.tag + "\", \"character\": \"" + e.character +
                        "\", \"score\": " + std::to_string(e.score) + ", \"frames\": 900, \"date\": " +
                        "\"2026-12-17T10:00:00Z\", \"live\": " + (e.live ? "true" : "false") +
                        ", \"rank\": " + std::to_string(e.rank) +
                        ", \"rules\": \"0badcafe\", \"replay\": \"/api/replays/ab.hxr\"}";
            }
            json(res, 200, "{\"rules\": \"0badcafe\", \"season\": {}, \"entries\": [" + list + "]}");
        });
        port = server.bind_to_any_port("127.0.0.1");
        url = "http://127.0.0.1:" + std::to_string(port);
        listening = std::thread([this] { server.listen_after_bind(); });
        // Spins until the listener is up, so a request sent right after construction finds the
        // server accepting.
        while (!server.is_running()) {
            std::this_thread::yield();
        }
    }

    ~WorldStandIn()
    {
        // Held handlers are let go first, so they can finish before the server stops and its
        // thread is joined.
        release();
        server.stop();
        listening.join();
    }

    // Answers wait from now on until release().
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = true;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            holding = false;
        }
        letGo.notify_all();
    }
    // How many requests are being held now.
    int held()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting;
    }

    // What the submissions sent so far were, and which the table took.
    std::vector<Submission> triedSubmissions()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return tried;
    }
    std::vector<Submission> takenSubmissions()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return taken;
    }
    int tickets()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ticketsIssued;
    }
    // Takes the games that follow as not played live, for this reason.
    void notLive(const std::string& note)
    {
        std::lock_guard<std::mutex> lock(mutex);
        liveNote = note;
    }
    void refuseNext(const Refusal& refusal)
    {
        std::lock_guard<std::mutex> lock(mutex);
        refusals.push_back(refusal);
    }
    void takeKey(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        takenKeys.insert(key);
    }

    httplib::Server server;
    int port = 0;
    std::string url;
    std::vector<Entry> table;
    std::string tableQuery;
    std::string state = "proven"; // of every submission taken
    int statusAsked = 0;

  private:
    void waitIfHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A handler is counted while it is parked, and that count is what held() reports; the
        // predicate sends a spurious wakeup back to waiting.
        ++waiting;
        letGo.wait(lock, [this] { return !holding; });
        --waiting;
    }
    static void json(httplib::Response& res, int status, const std::string& body)
    {
        res.status = status;
        res.set_content(body, "application/json; charset=utf-8");
    }
    static void error(httplib::Response& res, int status, const std::string& reason,
                      const std::string& message)
    {
        json(res, status, "{\"error\": \"" + reason + "\", \"message\": \"" + message + "\"}");
    }

    std::mutex mutex;
    std::condition_variable letGo;
    bool holding = false;
    int waiting = 0;
    int ticketsIssued = 0;
    std::vector<Submission> tried;
    // Only the submissions answered 202; the status route answers from the last of them.
    std::vector<Submission> taken;
    std::vector<Refusal> refusals;
    std::string liveNote;
    std::set<std::string> takenKeys;
    std::thread listening;
};

// A port on 127.0.0.1 where nothing listens: bound, then closed.
inline std::string unreachableUrl()
{
    // The address is zeroed, so the socket binds port 0 and the system assigns a free loopback
    // port, which getsockname then reads back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // After close nothing listens on that port, so a connection is refused unless another socket
    // takes the port in the meantime.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

} // namespace testsupport
