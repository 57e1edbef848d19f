// Named performance counters: one global list of counters, each with its children and their call
// records, a stack of the counters being measured (root "top"), and the tree walk that prints them.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/Map.h"
#include "foundation/String.h"

class PerfCounter : public ListNode<PerfCounter> {
public:
    // What a counter keeps about one of its children.
    struct ChildCallInfo {
        // Takes the cycle counter: the record's start tick.
        ChildCallInfo();
        uint64_t mStartTick;
        int32_t mValue = 0;
        float mTime = 0.0f; // the value that PrintTree passes down to the child
    };

    // One line of the tree walk: a counter's name, or (mbValueLine) the value of a counter that has
    // children, indented by four per level below the counter the walk began at.
    struct TreeLine {
        int32_t mIndent;
        const char* mpName;
        bool mbValueLine;
        float mValue;
    };
    using TreeLineSink = void (*)(const TreeLine& line, void* user);

    // Values above this get a line of their own in the tree.
    static constexpr float kPrintThreshold = 1e-4f;

    // Appends the counter to the global list.
    explicit PerfCounter(const char* name);
    // Leaves the global list, and also every other counter's children and the counter stack, so
    // that no walk ever meets a counter that is gone.
    virtual ~PerfCounter();
    PerfCounter(const PerfCounter&) = delete;
    PerfCounter& operator=(const PerfCounter&) = delete;

    const String& GetName() const { return mName; }
    int32_t GetValue(int index) const { return index >= 0 && index < 3 ? mValues[index] : 0; }
    void SetValue(int index, int32_t value) {
        if (index >= 0 && index < 3)
            mValues[index] = value;
    }

    // The record of child, made (start tick taken) on first use. Null for a null child, for the
    // counter itself, and when memory runs out.
    ChildCallInfo* GetChildInfo(PerfCounter* child);
    void RemoveChild(PerfCounter* child);
    const Map<PerfCounter*, ChildCallInfo>& GetChildren() const { return mChildren; }

    // Walks the children in map order, depth first. Each child gives a name line; a counter with
    // children whose value is above 1e-4 gives a value line first. The engine prints none of these
    // lines: with no sink nothing is produced; a sink receives them. A child already on the path
    // from the start (a cycle) is named but not entered again.
    void PrintTree(float value, TreeLineSink sink = nullptr, void* user = nullptr) const;

    // Every counter alive, oldest first.
    static const LinkedList<PerfCounter>& GetAll();

    // The stack of counters being measured; its bottom entry is the root "top", always there.
    static PerfCounter& GetTop();
    static PerfCounter* GetCurrent();
    // False when the stack cannot grow (memory) or the counter is null.
    static bool Push(PerfCounter* counter);
    // Leaves the root in place; null when only the root is left.
    static PerfCounter* Pop();
    static int32_t GetStackDepth();

private:
    struct PathEntry;
    void PrintTreeAt(float value, int32_t indent, const PathEntry* path, TreeLineSink sink, void* user) const;

    String mName;
    int32_t mValues[3] = {0, 0, 0};
    Map<PerfCounter*, ChildCallInfo> mChildren;
};
