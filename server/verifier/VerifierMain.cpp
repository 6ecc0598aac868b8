// helixir-verifier: the game's own check of a recorded game (what `helixir --verify` runs), as
// the child process of the world table's service. It reads the replay's bytes from standard
// input until its end, shuts itself off from the network, from making processes and from
// writing files (a seccomp filter: it needs no privileges, unlike a network namespace, which
// Debian's kernels do not always give an unprivileged process), and then plays the game through.
// Its answer goes to standard output as five lines:
//
//   proven | refuted | refused
//   the character (1 Speed, 2 Poison, 3 Strength; 0 when refused)
//   the frames played
//   the score reached
//   the verdict's sentence, or why the replay was refused
//
// The service sets its limits (CPU, memory, file size, descriptors, a wall-clock kill), its
// empty working directory and its environment before it starts it; see server/VerifierChild.h.

#include "app/ReplayCommands.h"
#include "core/replay/ReplayFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Reads standard input to its end, refusing more than a replay may hold.
bool readInput(std::vector<std::uint8_t>& bytes)
{
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > ReplayFile::kMaxFileSize) {
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

// Everything is allowed but the ways out: sockets (no network; netlink stays, see below), new programs and
// processes (threads stay allowed: the sound layer may start one), tracing, and opening a file to write.
bool shutOff()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        return false;
    }
    const auto deny = SCMP_ACT_ERRNO(EPERM);
    // Sockets of every family but netlink: SDL's joystick layer listens to the kernel's device
    // events there (it reaches no network), and without it tries again on every frame.
    bool ok = seccomp_rule_add(filter, deny, SCMP_SYS(socket), 1, SCMP_A0(SCMP_CMP_NE, AF_NETLINK)) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(socketpair), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(execve), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(execveat), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(fork), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(vfork), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(ptrace), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(process_vm_writev), 0) == 0 &&
              // clone without CLONE_THREAD makes a process; clone3's flags sit behind a pointer
              // the filter cannot read, so it is answered "not here" and the C library falls
              // back to clone.
              seccomp_rule_add(filter, deny, SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0 &&
              seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // A file opened to write: open's flags are its second value, openat's its third.
    for (const int flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        const auto bits = static_cast<scmp_datum_t>(flag);
        ok =
            ok &&
            seccomp_rule_add(filter, deny, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, bits, bits)) == 0 &&
            seccomp_rule_add(filter, deny, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, bits, bits)) == 0;
    }
    ok = ok && seccomp_rule_add(filter, deny, SCMP_SYS(creat), 0) == 0 &&
         seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
    // The filter holds for this process only and needs no privileges: no_new_privs is set by
    // seccomp_load (SCMP_FLTATR_CTL_NNP is on by default).
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}
} // namespace

int main()
{
    std::vector<std::uint8_t> bytes;
    ReplayCheck check;
    if (!readInput(bytes)) {
        check.sentence = "the replay could not be read";
    } else if (!shutOff()) {
        std::fputs("helixir-verifier: the seccomp filter could not be installed\n", stderr);
        return 3;
    } else {
        check = checkReplay(bytes);
    }
    const char* verdict = check.verdict == ReplayCheck::PROVEN    ? "proven"
                          : check.verdict == ReplayCheck::REFUTED ? "refuted"
                                                                  : "refused";
    // One line each: a sentence never holds a line break, but make sure.
    for (char& c : check.sentence) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::printf("%s\n%d\n%u\n%u\n%s\n", verdict, check.character, check.frames, check.score,
                check.sentence.c_str());
    return std::fflush(stdout) == 0 ? 0 : 3;
}
