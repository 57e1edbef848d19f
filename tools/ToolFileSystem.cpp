// The engine's file system for command-line tools, and the console errors they pass on.
#include "tools/ToolFileSystem.h"

#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Console.h"

ToolFileSystem::ToolFileSystem() : mpFs(new FileSysBase(FileSysBase::WorkerMode::Manual)) {}

ToolFileSystem::~ToolFileSystem() {
    // Each directory leaves the file system before it is deleted, so the file system is not left
    // with a pointer to freed memory. mpFs itself is a member and outlives this body.
    for (FileSys_Directory* const dir : mMounted) {
        mpFs->RemoveDirectory(dir);
        delete dir;
    }
}

// The directory stays owned by this object: callers must not delete it, and the pointer ends with
// the object.
FileSys_Directory* ToolFileSystem::Mount(const std::string& folder) {
    const String path = pathname::WithTrailingSeparator(folder);
    for (FileSys_Directory* const dir : mMounted)
        if (pathname::SamePath(dir->GetPath().View(), path.View()))
            return dir;
    DirectoryWin32* const dir = new DirectoryWin32(path, false);
    mpFs->AddDirectory(dir, false);
    mMounted.push_back(dir);
    return dir;
}

FileSys_Directory* ToolFileSystem::MountAt(int slot, const std::string& folder) {
    FileSys_Directory* const dir = Mount(folder);
    mpFs->SetLocation(slot, dir);
    return dir;
}

ConsoleErrors::ConsoleErrors() {
    Mark();
}

void ConsoleErrors::Mark() {
    mMark = ConsoleBase::Get().GetTotalLines();
}

// Leaves the mark alone, so a second call gives the same lines again.
std::string ConsoleErrors::Take() const {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t added = console.GetTotalLines() - mMark;
    const uint32_t kept = console.GetLineCount();
    // The new lines are the last ones kept: with 50 kept and 30 added, reading starts at 20. With
    // 80 added it starts at 0. The comparison also ensures that the narrowing cast loses nothing.
    const uint32_t first = added < kept ? kept - static_cast<uint32_t>(added) : 0;
    std::string text;
    for (uint32_t i = first; i < kept; ++i) {
        const ConsoleLineRecord line = console.GetLine(i);
        if (line.mLevel != eConsoleError)
            continue;
        if (!line.mChannel.empty())
            text += line.mChannel + ": ";
        text += line.mText + '\n';
    }
    return text;
}
