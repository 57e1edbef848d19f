// The command list of a Dlg run: ordered insertion, removal of the first command, copies without arguments.
#include "dialog/DlgCommandList.h"

// Keeps the list in descending priority, equal priorities in order of arrival, so the front holds
// the highest: with 1000 and 500 present, a new 500 passes both and goes last.
DlgCommand& DlgCommandList::Insert(int32_t type, int32_t priority) {
    auto position = mCommands.begin();
    while (position != mCommands.end() && position->mPriority >= priority)
        ++position;
    return *mCommands.emplace(position, type, priority);
}

bool DlgCommandList::RemoveFirst() {
    if (mCommands.empty())
        return false;
    mCommands.pop_front();
    return true;
}

void DlgCommandList::CopyFrom(const DlgCommandList& other) {
    mCommands.clear();
    for (const DlgCommand& command : other.mCommands)
        mCommands.emplace_back(command.mType, command.mPriority);
}

void DlgCommandList::CopyWithArgumentsFrom(const DlgCommandList& other) {
    // Without this check the clear below would empty the source too.
    if (this == &other)
        return;
    mCommands.clear();
    for (const DlgCommand& command : other.mCommands)
        mCommands.push_back(command);
}
