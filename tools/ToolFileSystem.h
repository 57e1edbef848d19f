// The engine's file system as a command-line tool uses it: folders of the disk mounted by absolute
// path, the location slots the archive writer reads, and the engine's console errors kept for the user.
#pragma once
#include <memory>
#include <string>
#include <vector>

class FileSys_Directory;
class FileSysBase;

class ToolFileSystem {
public:
    // A file system whose reads run on the calling thread (no worker thread).
    ToolFileSystem();
    // Unmounts and deletes every mounted directory, then the file system.
    ~ToolFileSystem();
    ToolFileSystem(const ToolFileSystem&) = delete;
    ToolFileSystem& operator=(const ToolFileSystem&) = delete;

    // The folder (absolute, '/'-separated, with or without a trailing '/') as a searched directory; a
    // folder mounted before gives its directory again.
    FileSys_Directory* Mount(const std::string& folder);
    // Mounts the folder and stores it in the location slot.
    FileSys_Directory* MountAt(int slot, const std::string& folder);

private:
    std::unique_ptr<FileSysBase> mpFs;
    std::vector<FileSys_Directory*> mMounted;
};

// The error lines the engine writes to its console from construction on, for the tool's error output.
class ConsoleErrors {
public:
    ConsoleErrors();
    // Starts afresh: lines reported before now are no longer taken.
    void Mark();
    // Each error line since the mark as "channel: text\n" (lines the console no longer keeps are lost).
    std::string Take() const;

private:
    unsigned long long mMark = 0;
};
