#pragma once

#include <functional>

// Runs body in a child process under an unprivileged user id (nobody) when the
// tests run as root, so permission bits really apply; returns its result, or
// -1 when the child could not run it. body must not touch the GUI.
int RunUnprivileged(const std::function<int()>& body);

// The user id RunUnprivileged runs as; files it must reach belong to it.
unsigned UnprivilegedUid();

// Takes on the unprivileged user id for its lifetime when the tests run as
// root, so that permission bits apply to this process and its widgets.
class EffectivelyUnprivileged {
public:
    EffectivelyUnprivileged();
    ~EffectivelyUnprivileged();
    EffectivelyUnprivileged(const EffectivelyUnprivileged&) = delete;
    EffectivelyUnprivileged& operator=(const EffectivelyUnprivileged&) = delete;

private:
    bool m_wasRoot;
};
