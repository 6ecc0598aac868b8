#pragma once

// Shuts the calling process off from the world with a seccomp filter, for good: no socket but
// netlink (no network), no new program or process (threads stay allowed), no tracing, and no
// file opened to write. It needs no privileges (no_new_privs is set with it), unlike a network
// namespace, which not every kernel gives an unprivileged process. False when the filter could
// not be installed (the caller must then not go on). With `mayMakeChildren`, new processes
// (fork, not exec) stay allowed: the verifier's serving process forks its children under it,
// and each child then adds the whole filter.
bool shutOffFromTheWorld(bool mayMakeChildren = false);
