// Fuzz target: bytes mounted as a zip directory through the file system, every entry opened and read.
#include "fuzz/support/FuzzTarget.h"
#include "tests/filesys/ZipBytes.h"
#include "tests/filesys/ZipWriting.h"
#include "tests/support/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    const cvtest::ZipBytesResult result = cvtest::MountAndReadZipBytes(data, size);
    if (!result.mbMounted && result.mEntryCount != 0)
        FuzzFail("a zip whose directory does not read still holds entries");
    if (result.mOpened > result.mEntryCount)
        FuzzFail("more entries opened than the zip holds");
    return 0;
}

// Zips minizip writes: stored and deflated entries, a folder entry, an entry in a folder, an extra field.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    using cvtest::ZipEntryToWrite;
    const std::vector<std::vector<ZipEntryToWrite>> zips = {
        {{"readme.txt", "hello, hello, hello", true, ""}, {"raw.bin", std::string("\0\1\2\3", 4), false, ""}},
        {{"folder/", "", false, ""}, {"folder/inner.txt", std::string(600, 'x'), true, ""}},
        {{"extra.txt", "data", true, std::string("\x99\x99\x02\x00zz", 6)}},
    };
    const cvtest::TempDir temp;
    for (size_t i = 0; i < zips.size(); ++i) {
        const std::string relative = "seed" + std::to_string(i) + ".zip";
        if (!cvtest::WriteZipFile(temp.Path() + "/" + relative, zips[i]))
            FuzzFail("minizip cannot write a seed zip");
        const std::string bytes = temp.ReadFile(relative);
        out.emplace_back(bytes.begin(), bytes.end());
    }
}
