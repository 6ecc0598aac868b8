#include "verifier/ShutOff.h"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <seccomp.h>
#include <sys/socket.h>

// Everything is allowed but the ways out: sockets (no network; netlink stays, see below), new programs and
// processes (threads stay allowed: the sound layer may start one), tracing, and opening a file to write.
bool shutOffFromTheWorld(bool mayMakeChildren)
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
              seccomp_rule_add(filter, deny, SCMP_SYS(ptrace), 0) == 0 &&
              seccomp_rule_add(filter, deny, SCMP_SYS(process_vm_writev), 0) == 0 &&
              // clone3's flags sit behind a pointer the filter cannot read, so it is answered
              // "not here" and the C library falls back to clone.
              seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    if (!mayMakeChildren) {
        // clone without CLONE_THREAD makes a process.
        ok = ok && seccomp_rule_add(filter, deny, SCMP_SYS(fork), 0) == 0 &&
             seccomp_rule_add(filter, deny, SCMP_SYS(vfork), 0) == 0 &&
             seccomp_rule_add(filter, deny, SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
    }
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
