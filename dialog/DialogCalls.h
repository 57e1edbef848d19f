// The calls of a playing dialog that scripts may interrupt: a depth counted while a call is on the stack,
// and the objects an owner has taken out of play meanwhile, kept until their calls have returned.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// Counts a call on its object's depth for the call's length: the scripts such a call runs (element
// scripts, the dialog user interface's callbacks, threads it wakes) may take the object out of play.
class DialogCallScope {
public:
    explicit DialogCallScope(int32_t& depth) : mDepth(depth) { ++mDepth; }
    ~DialogCallScope() { --mDepth; }
    DialogCallScope(const DialogCallScope&) = delete;
    DialogCallScope& operator=(const DialogCallScope&) = delete;

private:
    int32_t& mDepth;
};

// The instances an owner has taken out of play while a call of theirs was on the stack, kept until it has
// returned. Instance answers IsInCall().
template <class Instance> class RetiredInstances {
public:
    // Deletes the instance now, or keeps it while it is in a call.
    void Retire(std::unique_ptr<Instance> instance) {
        if (instance && instance->IsInCall())
            mKept.push_back(std::move(instance));
    }
    // Deletes the kept instances whose calls have returned.
    void Purge() {
        std::erase_if(mKept, [](const std::unique_ptr<Instance>& kept) { return !kept->IsInCall(); });
    }
    bool AnyInCall() const {
        for (const std::unique_ptr<Instance>& kept : mKept)
            if (kept->IsInCall())
                return true;
        return false;
    }
    void Clear() { mKept.clear(); }

private:
    std::vector<std::unique_ptr<Instance>> mKept;
};
