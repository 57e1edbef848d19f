// A game for script host tests: a temp pack folder and a save folder mounted in a file system, scripts
// written plain or enciphered, preferences held in a table, and the console lines a test caused.
#pragma once
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

struct lua_State;
class DirectoryWin32;

namespace cvtest {

// Where a test file goes.
enum class GameFolder { ePack, eSave };

class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest();
    ~ScriptHostTest() override;

    // Writes a file into a folder; returns its name as scripts pass it.
    void WriteFile(GameFolder folder, const std::string& name, const std::string& bytes) const;
    // Copies a file of the build (a resource the demo made) into a folder under the name; a file that
    // cannot be read fails the test.
    void CopyFileIn(GameFolder folder, const std::string& path, const std::string& name) const;
    // Writes the enciphered form the engine ships: whole 8-byte blocks enciphered, the tail as it is.
    void WriteEnciphered(GameFolder folder, const std::string& name, const std::string& bytes) const;
    // The preference set as the script host reads it: a String value per key.
    static void SetPreference(const std::string& key, const std::string& value);

    // The console lines reported since the fixture started, or since the last call.
    std::vector<ConsoleLineRecord> TakeLines();
    // Lines of one channel at level 0 among TakeLines().
    std::vector<std::string> TakeReports(const std::string& channel);

    // Runs code on the main state (protected) and gives its first result as text (numbers as the
    // state prints them), or the error text prefixed with "error: ".
    static std::string Eval(const std::string& code);

    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mpPack = nullptr;
    DirectoryWin32* mpSave = nullptr;

private:
    uint64_t mSeenLines = 0;
};

// The precompiled form of code, as the engine's own dump writes it.
std::string DumpChunk(const std::string& code);

} // namespace cvtest
