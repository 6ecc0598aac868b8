#include "input/OnScreenButtons.h"

#include "input/Controls.h"

#include <vector>

namespace
{
struct Change {
    int button;
    bool pressed;
};

// More changes than fingers make between two frames; beyond it the newest are dropped, as SDL
// drops events beyond its queue.
constexpr std::size_t kMaxPending = 64;

std::vector<Change> pending;
} // namespace

namespace OnScreenButtons
{
bool note(int button, bool pressed)
{
    if (button < 0 || button >= Controls::FLAG_COUNT) {
        return false;
    }
    if (pending.size() < kMaxPending) {
        pending.push_back(Change{button, pressed});
    }
    return true;
}

void drain(const std::function<void(int button, bool pressed)>& use)
{
    if (pending.empty()) {
        return;
    }
    std::vector<Change> changes;
    changes.swap(pending);
    for (const Change& change : changes) {
        use(change.button, change.pressed);
    }
}
} // namespace OnScreenButtons
