// A stand-in for helixir-verifier in its serving mode: the same serving process
// (verifier/ForkServer.h), with a judge that does what the replay's bytes ask, so the tests can
// make a child hang, spin, crash, fail or answer nonsense, and look at the child's surroundings.
#include "verifier/ForkServer.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace
{
// What the child sees: the entries of its folder, its environment, its file size and CPU
// limits, and its open descriptors, as one refused answer whose sentence is "n|env|f|c|fds".
std::string probe()
{
    std::string entries, fds, env;
    int count = 0;
    if (DIR* here = opendir(".")) {
        while (const dirent* e = readdir(here)) {
            const std::string name = e->d_name;
            count += name != "." && name != "..";
        }
        closedir(here);
    }
    if (DIR* open = opendir("/proc/self/fd")) {
        const int own = dirfd(open);
        while (const dirent* e = readdir(open)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != std::to_string(own)) {
                fds += name + " ";
            }
        }
        closedir(open);
    }
    for (char** v = environ; *v; ++v) {
        env += std::string(*v) + " ";
    }
    rlimit file{}, cpu{};
    getrlimit(RLIMIT_FSIZE, &file);
    getrlimit(RLIMIT_CPU, &cpu);
    return "refused\n0\n0\n0\n" + std::to_string(count) + "|" + env + "|" + std::to_string(file.rlim_cur) +
           "|" + std::to_string(cpu.rlim_cur) + "|" + fds + "\n";
}

std::string judge(const std::vector<std::uint8_t>& replay)
{
    const std::string ask(replay.begin(), replay.end());
    if (ask == "sleep") {
        sleep(30);
    } else if (ask == "spin") {
        for (volatile unsigned long i = 0;; i = i + 1) {
        }
    } else if (ask == "crash") {
        std::raise(SIGSEGV);
    } else if (ask == "exit 3") {
        _exit(3);
    } else if (ask == "half") {
        return "proven\n";
    } else if (ask == "more") {
        return "proven\n1\n1041\n795\nfine\nand more\n";
    } else if (ask == "character 7") {
        return "proven\n7\n1041\n795\nfine\n";
    } else if (ask == "probe") {
        return probe();
    } else if (ask == "die") {
        // The serving process itself goes, as if killed.
        kill(getppid(), SIGKILL);
        sleep(30);
    }
    return "proven\n1\n1041\n795\nfine\n";
}
} // namespace

int main(int argc, char** argv)
{
    ChildLimits limits;
    if (!serveArguments(argc, argv, limits)) {
        return 2;
    }
    return serveReplays(STDIN_FILENO, STDOUT_FILENO, limits, judge);
}
