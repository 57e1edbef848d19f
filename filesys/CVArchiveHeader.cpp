// Reading an archive's header and table of contents: every field checked against the file before use.
#include "filesys/CVArchive.h"

#include <algorithm>
#include <memory>
#include <new>

#include "filesys/ArchiveHuffmanCoder.h"
#include "filesys/CVArchiveImpl.h"
#include "filesys/FileInterface.h"
#include "filesys/PathName.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/Console.h"
#include "foundation/GlobalHeap.h"

using namespace archive_detail;

namespace {

// A compressed table may not claim more than this; real tables are a few megabytes at most.
constexpr uint32_t kMaxTableBytes = 0x10000000;
// Each entry of the table takes its name's length plus these bytes: length, reserved, offset, size.
constexpr uint32_t kEntryFixedBytes = 16;
constexpr uint32_t kTopBit = 0x80000000u;
// A table count of 0 or with its top bit set means none.
uint32_t TableCount(uint32_t count) {
    // A count of 0x80000005 comes back as 0, so ParseTable passes over that section and goes on
    // with the next field instead of reporting damage.
    return (count & kTopBit) ? 0 : count;
}

// Little-endian fields from a file, never past its end.
class FieldReader {
public:
    explicit FieldReader(FileInterface* file) : mpFile(file), mSize(file->GetSize()) {}
    // Asks the file for its position each time instead of counting bytes here, because
    // ArchiveHuffmanCoder::ReadTable also takes the file and reads from it between calls to this
    // reader.
    int64_t Left() const { return int64_t(mSize) - mpFile->GetPosition(); }
    bool U32(uint32_t& value) {
        uint8_t bytes[4];
        if (Left() < 4 || mpFile->Read(bytes, 4) != 4)
            return false;
        value = LoadLE32(bytes);
        return true;
    }
    bool Byte(uint8_t& value) { return Left() >= 1 && mpFile->Read(&value, 1) == 1; }
    // The check against Left comes first: it bounds count by the file's 32-bit size, so the casts
    // to int32_t cannot turn negative. A count of 0 succeeds without touching the file.
    bool Bytes(uint8_t* out, uint32_t count) {
        return Left() >= int64_t(count) &&
               (count == 0 || mpFile->Read(out, int32_t(count)) == int32_t(count));
    }

private:
    FileInterface* mpFile;
    int32_t mSize;
};

// Fields of a table of contents, never past its end.
class TableReader {
public:
    TableReader(const uint8_t* bytes, size_t size) : mpBytes(bytes), mSize(size) {}
    bool U32(uint32_t& value) {
        // mPos never passes mSize, so the subtraction cannot wrap. Writing the test as mPos + 4 >
        // mSize would lose that guarantee near the top of the range.
        if (mSize - mPos < 4)
            return false;
        value = LoadLE32(mpBytes + mPos);
        mPos += 4;
        return true;
    }
    // Hands out a view into the table's own bytes, not a copy, and without a terminator. The view
    // is good only while those bytes stay where they are.
    bool Span(uint32_t length, std::string_view& out) {
        if (mSize - mPos < length)
            return false;
        out = std::string_view(reinterpret_cast<const char*>(mpBytes) + mPos, length);
        mPos += length;
        return true;
    }
    size_t Left() const { return mSize - mPos; }

private:
    const uint8_t* mpBytes;
    size_t mSize;
    size_t mPos = 0;
};

struct ParsedEntry {
    // Points into ParsedHeader::mTable, so an entry must not outlive the header it was parsed
    // from.
    std::string_view mName;
    uint32_t mOffset;
    uint32_t mSize;
};

// Everything a header read gives, kept apart until the whole file has passed its checks.
struct ParsedHeader {
    int32_t mVersion = 0;
    bool mbEncrypted = false;
    uint32_t mKeptValue2 = 0;
    uint32_t mMode = CVArchive::kModePlain;
    std::vector<uint32_t> mChunkSizes;
    uint32_t mDataSize = 0;
    bool mbDataSizeGiven = false;
    uint64_t mAreaLimit = 0; // where entries must end: the data area, or what the chunks can hold
    // The highest offset plus size seen in the table, counting entries whose names were dropped as
    // well. SettleChunkedDataSize uses it as the lower bound of the data size.
    uint64_t mEntriesEnd = 0;
    uint32_t mKeptValue4 = 0;
    bool mbNoDebugStrings = false;
    bool mbNoMemberBlocks = false;
    uint32_t mChunkSizeKB = CVArchive::kDefaultChunkSizeKB;
    std::unique_ptr<ArchiveHuffmanCoder> mpHuffman;
    uint32_t mTableCrc = 0;
    // The inflated and deciphered table. The names in mFolders, mEntries and mFirstDropped are
    // views into it, so it must not be resized or freed once ParseTable has run.
    std::vector<uint8_t> mTable;
    int32_t mDataStart = 0;
    std::vector<std::string_view> mFolders;
    std::vector<ParsedEntry> mEntries;
    uint32_t mDropped = 0;
    std::string_view mFirstDropped;
};

// Reads the header front to back, each layout level adding fields to those of the lower ones, so
// the order of the tests is the order of the bytes in the file. Returns null on success, else a
// phrase that ReadHeader puts after "is damaged: ". On success the file stands at the first byte
// of the data area.
const char* ReadFields(FileInterface* file, ArchiveBlockCipher& cipher, ParsedHeader& h) {
    FieldReader r(file);
    uint32_t word = 0;
    if (!r.U32(word))
        return "the header is cut short";
    h.mVersion = static_cast<int32_t>(word);
    uint32_t tableSize = 0;
    if (h.mVersion < 1) {
        // Version 0: the word is the table size and nothing else follows.
        if (h.mVersion < 0)
            return "its table size is negative";
        tableSize = 0;
    }
    const int32_t layout = Layout(h.mVersion);
    if (layout >= 1) {
        if (!r.U32(word))
            return "the header is cut short";
        h.mbEncrypted = word != 0;
    }
    if (layout >= 2 && !r.U32(h.mKeptValue2))
        return "the header is cut short";
    if (layout >= 3) {
        uint32_t count = 0;
        if (!r.U32(h.mMode) || !r.U32(count))
            return "the header is cut short";
        // Taken as signed, so a count with its top bit set becomes negative and means no chunks,
        // in line with TableCount.
        const int32_t chunks = static_cast<int32_t>(count);
        if (chunks > 0) {
            // Checked before the resize, so that a damaged count cannot ask for a huge allocation:
            // 1000 chunks need 4000 bytes still unread in the file.
            if (int64_t(chunks) * 4 > r.Left())
                return "its chunk count runs past the end of the file";
            h.mChunkSizes.resize(static_cast<size_t>(chunks));
            for (uint32_t& size : h.mChunkSizes)
                if (!r.U32(size))
                    return "the header is cut short";
        }
        if (!r.U32(h.mDataSize))
            return "the header is cut short";
        // Tells CheckDataArea to hold the file to the recorded size. In lower layouts the data
        // area is simply whatever follows the table.
        h.mbDataSizeGiven = true;
    }
    // The first of these two words is read only to step over it; its value is not kept.
    if (layout >= 4 && (!r.U32(word) || !r.U32(h.mKeptValue4)))
        return "the header is cut short";
    if (layout >= 5) {
        uint32_t noDebug = 0, noMembers = 0;
        if (!r.U32(noDebug) || !r.U32(noMembers))
            return "the header is cut short";
        h.mbNoDebugStrings = noDebug != 0;
        h.mbNoMemberBlocks = noMembers != 0;
    }
    if (layout >= 7 && !r.U32(h.mChunkSizeKB))
        return "the header is cut short";
    if (layout >= 8) {
        uint8_t hasTable = 0;
        if (!r.Byte(hasTable))
            return "the header is cut short";
        if (hasTable) {
            h.mpHuffman.reset(new (std::nothrow) ArchiveHuffmanCoder);
            if (!h.mpHuffman || !h.mpHuffman->ReadTable(file))
                return "its Huffman table is damaged";
        }
    }
    if (layout >= 9 && !r.U32(h.mTableCrc))
        return "the header is cut short";
    if (layout >= 1 && !r.U32(tableSize))
        return "the header is cut short";
    const bool chunked = layout >= 3 && h.mMode == CVArchive::kModeChunked;
    // Only here is the table compressed, with its stored size in one more field. The stored size
    // can be checked against the file, but the inflated size cannot, hence the fixed limit on
    // tableSize before anything is inflated.
    if (layout >= 6 && chunked) {
        uint32_t stored = 0;
        if (!r.U32(stored))
            return "the header is cut short";
        if (stored > r.Left())
            return "its compressed table runs past the end of the file";
        if (tableSize > kMaxTableBytes)
            return "its table size is too large";
        std::vector<uint8_t> packed(stored);
        if (!r.Bytes(packed.data(), stored))
            return "the header is cut short";
        if (!InflateRaw(packed.data(), stored, tableSize, h.mTable))
            return "its table does not inflate to its size";
    } else {
        if (tableSize > r.Left())
            return "its table runs past the end of the file";
        h.mTable.resize(tableSize);
        if (!r.Bytes(h.mTable.data(), tableSize))
            return "the header is cut short";
    }
    // Deciphering follows inflation, so it works on the inflated bytes. It covers whole 8-byte
    // blocks only: of a 21-byte table the first 16 bytes are deciphered and the last 5 are taken
    // as they are.
    if (h.mbEncrypted) {
        cipher.SetKey();
        cipher.Decrypt(h.mTable.data(), h.mTable.size() / 8 * 8);
    }
    // The sum is taken over the table in its final form, so this must stay after both inflation
    // and deciphering.
    if (layout >= 9 && CRC32(0, h.mTable.data(), h.mTable.size()) != h.mTableCrc)
        return "its table fails its CRC check";
    // The data area has no position field of its own: it begins where the table ends, so nothing
    // may move the file between the table read and this line.
    h.mDataStart = file->GetPosition();
    return nullptr;
}

// Sorts a name into the given list or counts it as dropped. A dropped name is not a fault: reading
// goes on, and ReadHeader reports the count and the first such name at the end.
void NoteName(ParsedHeader& h, std::string_view name, bool keep, std::vector<std::string_view>* into) {
    if (keep) {
        into->push_back(name);
        return;
    }
    if (h.mDropped++ == 0)
        h.mFirstDropped = name;
}

// Walks the folder names, then the entries. It needs mAreaLimit, so CheckDataArea must have run
// before it. On a fault the lists may be partly filled, which does no harm because ReadHeader then
// discards the whole ParsedHeader.
const char* ParseTable(ParsedHeader& h) {
    TableReader t(h.mTable.data(), h.mTable.size());
    uint32_t count = 0;
    // A table of no bytes at all is a valid archive without folders or entries; one of 1 to 3
    // bytes is damage.
    if (!t.U32(count))
        return h.mTable.empty() ? nullptr : "its table is cut short";
    count = TableCount(count);
    // Each folder takes at least its 4-byte length, so with 40 bytes left a count above 10 is
    // impossible and is refused before the loop.
    if (count > t.Left() / 4)
        return "its folder count runs past the end of its table";
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        std::string_view name;
        if (!t.U32(length) || !t.Span(length, name))
            return "a folder name runs past the end of its table";
        NoteName(h, name, IsBareName(name), &h.mFolders);
    }
    if (!t.U32(count))
        return "its table is cut short";
    count = TableCount(count);
    // With 100 bytes left at most 6 entries fit, even with empty names. The test also keeps the
    // reserve below in proportion to the table's real size.
    if (count > t.Left() / kEntryFixedBytes)
        return "its entry count runs past the end of its table";
    h.mEntries.reserve(count);
    std::vector<std::string_view> kept;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0, reserved = 0, offset = 0, size = 0;
        std::string_view name;
        if (!t.U32(length) || !t.Span(length, name) || !t.U32(reserved) || !t.U32(offset) || !t.U32(size))
            return "an entry runs past the end of its table";
        // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(offset) + size > h.mAreaLimit)
            return "an entry lies outside the data area";
        h.mEntriesEnd = std::max<uint64_t>(h.mEntriesEnd, uint64_t(offset) + size);
        // Scratch list that holds this entry's name or nothing, which shows below whether NoteName
        // kept it.
        kept.clear();
        NoteName(h, name, IsBareName(name), &kept);
        if (!kept.empty())
            h.mEntries.push_back({name, offset, size});
    }
    return nullptr;
}

// The data area must lie inside the file, and a chunked one must be readable through the shared buffer.
// Sets where entries must end.
const char* CheckDataArea(FileInterface* file, ParsedHeader& h) {
    const int64_t available = int64_t(file->GetSize()) - h.mDataStart;
    const bool chunked = Layout(h.mVersion) >= 3 && h.mMode == CVArchive::kModeChunked;
    if (!chunked) {
        // Without a recorded size the area runs to the end of the file.
        if (!h.mbDataSizeGiven)
            h.mDataSize = available > 0 ? static_cast<uint32_t>(available) : 0;
        h.mAreaLimit = h.mDataSize;
        return int64_t(h.mDataSize) > available ? "its data area runs past the end of the file" : nullptr;
    }
    if (h.mChunkSizeKB < 1 || h.mChunkSizeKB > CVArchive::kMaxChunkSizeKB)
        return "its chunk size is out of range";
    int64_t stored = 0;
    const uint64_t chunkBytes = uint64_t(h.mChunkSizeKB) * 1024;
    for (const uint32_t size : h.mChunkSizes) {
        if (size == 0 || size > uint32_t(CVArchive::kSharedChunkBufferBytes))
            return "a chunk is empty or larger than the chunk buffer";
        // A compressed chunk inflates to a whole chunk: fewer bytes than can give that are damage, and
        // would let a small file declare entries of any size (readers size buffers by the entry).
        if (chunkBytes > MostRawInflatedBytes(size))
            return "a chunk is too small to inflate to the chunk size";
        // The sum is 64-bit because every chunk may pass its own check while together they exceed
        // 32 bits.
        stored += size;
    }
    if (stored > available)
        return "its chunks run past the end of the file";
    // Entries end inside the chunks, and archive positions are 32-bit. The recorded data size is not
    // trusted as the bound: some writers record the stored size of the chunks there.
    h.mAreaLimit = std::min<uint64_t>(uint64_t(h.mChunkSizes.size()) * h.mChunkSizeKB * 1024,
                                      uint64_t(INT32_MAX) - uint64_t(h.mDataStart));
    return nullptr;
}

// A chunked data area is as long as its entries need, at most what its chunks hold.
void SettleChunkedDataSize(ParsedHeader& h) {
    // Must follow ParseTable, which finds mEntriesEnd. With entries ending at 900000 and a limit
    // of 1048576, a recorded 300000 is raised to 900000 and a recorded 2000000 is cut to 1048576.
    // Both bounds stay within INT32_MAX, so the cast loses nothing.
    if (Layout(h.mVersion) >= 3 && h.mMode == CVArchive::kModeChunked)
        h.mDataSize = static_cast<uint32_t>(
            std::max<uint64_t>(h.mEntriesEnd, std::min<uint64_t>(h.mDataSize, h.mAreaLimit)));
}

} // namespace

// Parses into a local ParsedHeader and copies it to the archive only after every check has passed,
// so a damaged file never leaves half its values behind. Returns false after logging the reason.
bool CVArchive::ReadHeader(FileInterface* file) {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    if (s.mpFile && s.mpFile != file)
        ReleaseFile(s.mpFile);
    s.mpFile = file;
    // A path the archive already has is kept; the file's name only fills an empty one.
    if (mPath.empty() && file)
        mPath = file->GetName();
    // The names the archive answers for change with its table, as with a mount.
    const MountChangeScope change;
    ForgetTable(s);
    if (!file) {
        s.mbDamaged = true;
        ConsoleLine(eConsoleError, kChannel) << "Archive " << ConsoleFileName(mPath) << " has no file";
        return false;
    }

    // Declared outside the try block because the names used further down, up to the dropped-name
    // message, are views into its table.
    ParsedHeader h;
    const char* fault = nullptr;
    try {
        fault = ReadFields(file, s.mCipher, h);
        if (!fault)
            fault = CheckDataArea(file, h);
        if (!fault)
            fault = ParseTable(h);
        if (!fault)
            SettleChunkedDataSize(h);
    } catch (const std::bad_alloc&) {
        fault = "there is not enough memory to read it";
    }
    if (fault) {
        s.mbDamaged = true;
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(mPath) << " is damaged: " << fault;
        return false;
    }

    // Header accepted: the archive takes its values.
    s.mVersion = h.mVersion;
    s.mbEncrypted = h.mbEncrypted;
    s.mKeptValue2 = h.mKeptValue2;
    s.mMode = h.mMode;
    s.mKeptValue4 = h.mKeptValue4;
    s.mbNoDebugStrings = h.mbNoDebugStrings;
    s.mbNoMemberBlocks = h.mbNoMemberBlocks;
    s.mChunkSizeKB = h.mChunkSizeKB;
    // The archive owns its coder: the old one is deleted before the new one, or null, is taken
    // over from the parsed header.
    delete s.mpHuffman;
    s.mpHuffman = h.mpHuffman.release();
    s.mTable.mChunkSizes = std::move(h.mChunkSizes);
    s.mTable.mDataSize = h.mDataSize;
    s.mTable.mDataStart = h.mDataStart;
    // Takes no arguments, so whatever it needs from the header must already be stored.
    // PrepareChunkReading at the end depends on the result.
    s.mRead = s.ChosenLayout();

    try {
        const String base = LocationPath(2);
        for (const std::string_view folder : h.mFolders)
            s.mTable.mFolders.insert(pathname::ToLower(base + folder));
        // Each name takes one byte more for its terminator: "a.txt" and "bc" need 6 + 3 = 9 bytes.
        size_t namesBytes = 0;
        for (const ParsedEntry& e : h.mEntries)
            namesBytes += e.mName.size() + 1;
        // The parsed names vanish with the local header, so they are copied into one block that
        // the archive keeps. An archive without entries still asks for 1 byte, so null here can
        // only mean lack of memory.
        s.mpNamesBlock =
            static_cast<char*>(GlobalHeap::Alloc(static_cast<uint32_t>(namesBytes ? namesBytes : 1), 32));
        if (!s.mpNamesBlock)
            throw std::bad_alloc();
        char* next = s.mpNamesBlock;
        for (const ParsedEntry& e : h.mEntries) {
            std::memcpy(next, e.mName.data(), e.mName.size());
            next[e.mName.size()] = '\0';
            // The entry is given the address of its terminated copy inside the block, so the block
            // must live as long as the table's entries.
            s.mTable.mEntries.insert({next, e.mOffset, e.mSize});
            next += e.mName.size() + 1;
        }
        s.mTable.mStamp.Renew();
    } catch (const std::bad_alloc&) {
        // Empties the table again, including the chunk sizes and folders already put in, so that
        // no part of it can be used after the failure.
        s.mTable = ArchiveTable();
        s.mbDamaged = true;
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(mPath) << " is too large to hold its table";
        return false;
    }
    // Dropped names do not make the archive damaged. The name shown is cut at its first zero byte,
    // since a name from the table may contain one.
    if (h.mDropped > 0)
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(mPath) << ": dropped " << h.mDropped
            << " names that would leave the mounted folders, the first \""
            << String(h.mFirstDropped).substr(0, h.mFirstDropped.find('\0')) << "\"";
    ConsoleLine(eConsoleInfo, kChannel)
        << "Archive " << ConsoleFileName(mPath) << ": " << int(s.mTable.mEntries.size()) << " entries";

    // Fallback: the first global archive whose name, less "global", lies in this archive's name.
    const String fileName = pathname::FileName(mPath);
    // Goes by list order and stops at the first match, so when several global archives fit, their
    // place in the list decides. The archive itself is passed over even if it is global.
    for (CVArchive* a = ArchiveList().GetHead(); a; a = LinkedList<CVArchive>::GetNext(a)) {
        if (a == this || !a->mpImpl->mbGlobal)
            continue;
        const String global = pathname::FileName(a->mPath);
        const String suffix =
            global.size() > kGlobalPrefixLength ? global.substr(kGlobalPrefixLength) : String();
        if (fileName.Contains(suffix.View())) {
            s.mpFallback = a;
            break;
        }
    }
    // Comes last because it builds its chunk positions from the sizes and layout stored above. An
    // archive that is not chunked only has its old cache cleared here and succeeds.
    if (!PrepareChunkReading(s)) {
        ConsoleLine(eConsoleError, kChannel)
            << "Archive " << ConsoleFileName(mPath) << ": no memory to read its chunks";
        return false;
    }
    return true;
}
