// Resolved folders: the disk spelling of folder paths already resolved without regard to case, kept so
// that opens below them resolve nothing again. Every change the engine makes to the disk through
// platform/FileSystem.h (folders or files made, renamed or removed) forgets the entries it could make
// wrong; a change made by someone else shows as a remembered folder that is gone, which the caller
// reports with ForgetResolvedFolder before resolving again. Safe from any thread: a lookup that read the
// disk while a forget ran answers what it read but does not remember it.
//
//   const std::string folder = ResolveFolderCaseCached(mountFolder, "maps/act1");   // "/g/Maps/Act1"
//   if (!PathExists(folder + "/" + file)) ...                                        // one look at the disk
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// `relative` ('/'-separated, no "." or ".." segments) below the already-resolved `folder` as
// ResolvePathCaseBelow spells it, without a trailing '/'. Remembered only when it names an existing
// folder; an exactly spelt path costs one look at the disk the first time and none after.
std::string ResolveFolderCaseCached(const std::string& folder, const std::string& relative);
// Drops the entry of one resolution (its folder turned out to be gone).
void ForgetResolvedFolder(const std::string& folder, const std::string& relative);

// The disk spelling of one name inside a resolved folder that does not hold it spelt as given: the first
// case-insensitive match in byte order, from the folder's listing. The listing is remembered for the
// names that match; a name it lacks lists the folder again (it may be new). Empty when there is no match.
// The caller checks the answer on the disk and calls ForgetFolderListing when it is gone. False when the
// folder cannot be listed (it is gone).
bool ResolveNameInFolderCached(const std::string& folder, const std::string& name, std::string& found);
void ForgetFolderListing(const std::string& folder);
// Drops every entry whose resolution looked inside the folder holding `path`, and that folder's listing:
// whatever is made, renamed or removed there may change how names below it resolve.
void ForgetResolvedFoldersAt(const std::string& path);
void ForgetAllResolvedFolders();
// Changes with every forget above (and so with every change the engine makes to the disk): a caller
// that keeps a path found earlier trusts it only while this stands still.
uint64_t GetResolvedFolderGeneration();
size_t GetResolvedFolderCount();

// Tests only: `hook(context)` runs inside every lookup that read the disk, after the read and before its
// answer is stored, so that a test can make the change a concurrent thread would make in that window.
// Null (the default) runs nothing. Set it while no lookup runs on another thread.
using ResolvedFolderStoreHook = void (*)(void* context);
void SetResolvedFolderStoreHookForTest(ResolvedFolderStoreHook hook, void* context);

} // namespace platform
