// Every stream kind: seek, read, write and size, the memory file's pages, comparison and copying.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileMemory.h"
#include "filesys/FileWin32.h"
#include "filesys/MemoryFiles.h"
#include "tests/support/TempDir.h"

#include "foundation/String.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

enum Kind { kMemory, kBuffer, kOsFile, kDummy, kKindCount };
const char* const kKindNames[kKindCount] = {"FileMemory", "FileInterface_MemBuffer", "FileWin32",
                                            "DummyFile"};

enum OpKind { eSeek, eRead, eWrite, eSize, ePosition };
struct Op {
    OpKind mOp;
    int32_t mArg;      // seek offset, read count
    int mOrigin;       // seek origin
    const char* mText; // bytes to write, or bytes a read gives (null: not checked)
    int32_t mExpect[kKindCount];
};

struct Streams {
    cvtest::TempDir mTemp;
    char mBuffer[10];
    std::unique_ptr<FileInterface> mFiles[kKindCount];

    Streams() {
        const String content = "0123456789";
        auto memory = std::make_unique<FileMemory>();
        memory->Write(content.data(), 10);
        memory->Seek(0, 0);
        mFiles[kMemory] = std::move(memory);

        std::memcpy(mBuffer, content.data(), 10);
        auto buffer = std::make_unique<FileInterface_MemBuffer>();
        buffer->SetBuffer(mBuffer, 10, 0, true);
        mFiles[kBuffer] = std::move(buffer);

        const String path(mTemp.WriteFile("stream.bin", content.StdString()));
        auto os = std::make_unique<FileWin32>();
        EXPECT_TRUE(os->Open(path, eFileAppend, 1));
        os->Seek(0, 0);
        mFiles[kOsFile] = std::move(os);

        mFiles[kDummy] = std::make_unique<DummyFile>();
    }
};

} // namespace

// One script of operations over all kinds. The columns differ where the kinds differ on purpose:
// memory files clamp their seeks, an OS file seeks past its end, a buffer never grows.
TEST(FileStreams, SeekReadWriteSize) {
    const Op ops[] = {
        // op       arg  org text      Memory Buffer OsFile Dummy
        {eSize, 0, 0, nullptr, {10, 10, 10, 0}},
        {eSeek, 0, 2, nullptr, {10, 10, 10, 0}},
        {eSeek, 3, 2, nullptr, {7, 7, 13, 0}}, // from the end: back for memory kinds
        {eSeek, 2, 0, nullptr, {2, 2, 2, 0}},
        {eRead, 3, 0, "234", {3, 3, 3, 0}},
        {ePosition, 0, 0, nullptr, {5, 5, 5, 0}},
        {eSeek, -2, 1, nullptr, {3, 3, 3, 0}},
        {eRead, 100, 0, "3456789", {7, 7, 7, 0}}, // cut at the end
        {eRead, 4, 0, nullptr, {0, 0, 0, 0}},
        {eSeek, -5, 0, nullptr, {0, -5, -1, 0}}, // OS refuses, buffer keeps it as is
        {eRead, 2, 0, nullptr, {2, 0, 0, 0}},    // outside the window: nothing
        {eSeek, 100, 0, nullptr, {10, 100, 100, 0}},
        {eRead, 2, 0, nullptr, {0, 0, 0, 0}},
        {eSeek, 8, 0, nullptr, {8, 8, 8, 0}},
        {eWrite, 0, 0, "abcd", {4, 2, 4, 4}}, // the buffer cuts at its end
        {eSize, 0, 0, nullptr, {12, 10, 12, 0}},
        {ePosition, 0, 0, nullptr, {12, 10, 12, 4}},
        {eSeek, 6, 0, nullptr, {6, 6, 6, 0}},
        {eRead, 10, 0, nullptr, {6, 4, 6, 0}},
    };
    Streams s;
    for (int k = 0; k < kKindCount; ++k) {
        FileInterface* f = s.mFiles[k].get();
        int line = 0;
        for (const Op& op : ops) {
            ++line;
            int32_t got = 0;
            std::vector<char> bytes(200, '?');
            switch (op.mOp) {
            case eSeek:
                got = f->Seek(op.mArg, op.mOrigin);
                break;
            case eRead:
                got = f->Read(bytes.data(), op.mArg);
                break;
            case eWrite:
                got = f->Write(op.mText, static_cast<int32_t>(std::strlen(op.mText)));
                break;
            case eSize:
                got = f->GetSize();
                break;
            case ePosition:
                got = f->GetPosition();
                break;
            }
            EXPECT_EQ(got, op.mExpect[k]) << kKindNames[k] << " op " << line;
            if (op.mOp == eRead && op.mText && k != kDummy) {
                EXPECT_EQ(String(bytes.data(), static_cast<size_t>(got > 0 ? got : 0)), op.mText)
                    << kKindNames[k] << " op " << line;
            }
        }
    }
    // Seeks from untrusted offsets never wrap around.
    FileInterface_MemBuffer far;
    char one = 'x';
    far.SetBuffer(&one, 1, 0, true);
    EXPECT_EQ(far.Seek(INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(far.Seek(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(far.Seek(INT32_MIN, 2), INT32_MAX);
    EXPECT_EQ(far.Read(&one, 1), 0);
    EXPECT_EQ(far.Write(&one, 1), 0);
    FileMemory memory;
    EXPECT_EQ(memory.Seek(INT32_MIN, 2), 0);
    EXPECT_EQ(memory.Seek(INT32_MIN, 1), 0);

    // A read-only buffer takes no bytes.
    char data[4] = {'w', 'x', 'y', 'z'};
    FileInterface_MemBuffer readOnly;
    readOnly.SetBuffer(data, 4, 0, false);
    EXPECT_EQ(readOnly.Write("ab", 2), 0);
    EXPECT_EQ(String(data, 4), "wxyz");
}

// Writes and reads that cross page boundaries must land at the right offsets, also once the
// page table has grown past its first eight entries.
TEST(FileMemory, PageBoundaries) {
    constexpr int32_t P = FileMemory::kPageSize;
    FileMemory f;
    std::vector<char> data(static_cast<size_t>(9 * P + 100));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / P);
    EXPECT_EQ(f.Write(data.data(), 10), 10);
    EXPECT_EQ(f.Write(data.data() + 10, P - 20), P - 20); // ends 10 bytes before the boundary
    EXPECT_EQ(f.Write(data.data() + P - 10, 30), 30);     // across it
    EXPECT_EQ(f.Write(data.data() + P + 20, static_cast<int32_t>(data.size()) - P - 20),
              static_cast<int32_t>(data.size()) - P - 20);
    EXPECT_EQ(f.GetSize(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(f.GetPageCount(), 10);

    struct Window {
        int32_t start;
        int32_t count;
    };
    const Window windows[] = {{0, 5}, {P - 3, 6}, {P, 1}, {2 * P - 1, P + 2}, {9 * P + 90, 50}, {0, 10 * P}};
    for (const Window& w : windows) {
        std::vector<char> got(static_cast<size_t>(w.count), 0);
        EXPECT_EQ(f.Seek(w.start, 0), w.start);
        const int32_t expected = std::min<int32_t>(w.count, f.GetSize() - w.start);
        ASSERT_EQ(f.Read(got.data(), w.count), expected) << w.start;
        EXPECT_EQ(0, std::memcmp(got.data(), data.data() + w.start, static_cast<size_t>(expected)))
            << w.start;
    }

    // Overwriting in the middle keeps the size; the flat copy sees the new bytes.
    f.Seek(P - 2, 0);
    EXPECT_EQ(f.Write("WXYZ", 4), 4);
    EXPECT_EQ(f.GetSize(), static_cast<int32_t>(data.size()));
    std::memcpy(data.data() + P - 2, "WXYZ", 4);
    std::vector<char> flat(data.size(), 0);
    f.CopyToBuffer(flat.data());
    EXPECT_EQ(flat, data);

    // Copying into another memory file reproduces it byte for byte.
    FileMemory copy;
    EXPECT_EQ(f.CopyTo(&copy), f.GetSize());
    EXPECT_TRUE(copy.ContentEquals(&f));

    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.Read(flat.data(), 10), 0);
    EXPECT_EQ(f.Write("again", 5), 5);
    EXPECT_EQ(f.GetSize(), 5);
}

// Comparison must look at every byte (past the 8192-byte step) and give both positions back.
TEST(FileInterface, ContentEquals) {
    std::vector<char> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    struct Case {
        int32_t sizeA;
        int32_t sizeB;
        int32_t flipAt;
        bool equal;
    };
    const Case cases[] = {
        {0, 0, -1, true},          {20000, 20000, -1, true},
        {20000, 19999, -1, false}, {20000, 20000, 15000, false},
        {20000, 20000, 0, false},  {20000, 20000, 19999, false},
    };
    for (const Case& c : cases) {
        FileMemory a, b;
        a.Write(bytes.data(), c.sizeA);
        std::vector<char> other(bytes.begin(), bytes.begin() + c.sizeB);
        if (c.flipAt >= 0)
            other[static_cast<size_t>(c.flipAt)] ^= 1;
        b.Write(other.data(), c.sizeB);
        a.Seek(c.sizeA / 3, 0);
        b.Seek(c.sizeB / 2, 0);
        EXPECT_EQ(a.ContentEquals(&b), c.equal) << c.sizeA << "/" << c.sizeB << " flip " << c.flipAt;
        EXPECT_EQ(a.GetPosition(), c.sizeA / 3);
        EXPECT_EQ(b.GetPosition(), c.sizeB / 2);
        EXPECT_TRUE(a.ContentEquals(&a));
        EXPECT_EQ(a.GetPosition(), c.sizeA / 3);
    }
}

// The base copy writes the whole file whatever the position, and leaves the position alone.
TEST(FileInterface, CopyToAndCounting) {
    char data[] = "hello, files";
    FileInterface_MemBuffer source;
    source.SetBuffer(data, 12, 0, false);
    source.Seek(5, 0);
    FileMemory target;
    EXPECT_EQ(source.CopyTo(&target), 12);
    EXPECT_EQ(source.GetPosition(), 5);
    EXPECT_TRUE(target.ContentEquals(&source));

    DummyFile counter;
    EXPECT_EQ(counter.Write("abc", 3), 3);
    EXPECT_EQ(counter.Write("defgh", 5), 5);
    EXPECT_EQ(counter.GetPosition(), 8);
    EXPECT_EQ(counter.GetSize(), 0);
}

// Files carry the kind of the directory that opened them, and their access bits.
TEST(FileInterface, FlagsFromOpeningDirectory) {
    cvtest::TempDir temp;
    temp.WriteFile("a.txt", "x");
    DirectoryWin32 dir(String(temp.Path()), false);
    dir.SetFlags(FileSys_Directory::eKindRemovable);
    FileInterface* f = dir.OpenFile("a.txt", eFileRead);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->HasKind2());
    EXPECT_FALSE(f->HasKind4());
    EXPECT_TRUE(f->IsReadable());
    EXPECT_FALSE(f->IsWritable());
    EXPECT_FALSE(f->IsMemoryFile());
    EXPECT_EQ(f->GetOwner(), &dir);
    f->SetRepositioned(true);
    EXPECT_TRUE(f->IsRepositioned());
    EXPECT_TRUE(dir.CloseFile(f));

    FileMemory m;
    EXPECT_TRUE(m.IsReadable() && m.IsWritable() && m.IsMemoryFile());
}
