// The command list of a Dlg run: jumps, returns and stops that node runtimes and visitors leave for an
// executor, kept in descending priority, each with its argument set.
#pragma once
#include <cstdint>
#include <list>

#include "foundation/StdAllocator.h"
#include "object/PropertySet.h"

// Command types of a run.
enum DlgCommandType : int32_t {
    eDlgCmd_Jump = 1,        // run a given node next, then given chains
    eDlgCmd_Return = 2,      // end the current node (a jump node's return)
    eDlgCmd_EndNode = 3,     // end the current node (stop after node, exit)
    eDlgCmd_StopAdvance = 4, // an evaluation found what it looked for: follow nothing further
};

// Priorities of the commands the runtime itself adds.
inline constexpr int32_t kDlgCmdPriority_Choice = 500;
inline constexpr int32_t kDlgCmdPriority_StopAfterNode = 1000;
inline constexpr int32_t kDlgCmdPriority_Finder = 2000;

// The argument keys of a jump command.
inline constexpr const char* kDlgCmdArg_JumpToNodeID = "jump to node id";
inline constexpr const char* kDlgCmdArg_JumpToNodeDlg = "jump to node dlg";
inline constexpr const char* kDlgCmdArg_PendingNodes = "pending nodes post jump";

struct DlgCommand {
    DlgCommand(int32_t type, int32_t priority) : mType(type), mPriority(priority) {}
    int32_t mType;
    int32_t mPriority;
    PropertySet mArgs; // empty at insertion
};

// Main thread only.
class DlgCommandList {
public:
    DlgCommandList() = default;
    // A copy has the types and priorities of the commands, in order, with empty argument sets.
    DlgCommandList(const DlgCommandList& other) { CopyFrom(other); }
    DlgCommandList& operator=(const DlgCommandList& other) {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // Goes after every command of equal or higher priority; answers the new command (its arguments are
    // for the caller to fill).
    DlgCommand& Insert(int32_t type, int32_t priority);
    // The first command; null when the list is empty.
    DlgCommand* GetFirst() { return mCommands.empty() ? nullptr : &mCommands.front(); }
    // Removes the first command; false when the list is empty.
    bool RemoveFirst();
    void Clear() { mCommands.clear(); }
    bool IsEmpty() const { return mCommands.empty(); }
    int GetSize() const { return static_cast<int>(mCommands.size()); }
    // Empties this list, then takes the other's types and priorities in order (not its arguments).
    void CopyFrom(const DlgCommandList& other);
    // The same with the argument sets: what a run's snapshot keeps, so that a jump restored after a
    // look-ahead still knows its target.
    void CopyWithArgumentsFrom(const DlgCommandList& other);

    template <class F> void ForEach(F&& f) const {
        for (const DlgCommand& command : mCommands)
            f(command);
    }

private:
    std::list<DlgCommand, StdAllocator<DlgCommand>> mCommands;
};
