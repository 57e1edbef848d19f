// MetaStream: the binary serialisation stream (magic, class table, cipher framing, compression, blocks).
#include "object/MetaStream.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "foundation/ByteOrder.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassDescription.h"
#include "object/SerializedVersionInfo.h"
#include "filesys/ZlibRaw.h"
#include "object/MetaStreamFile.h"
#include "object/MetaStreamFileInterface.h"
#include "object/StreamTempBuffer.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSys_Directory.h"
#include "filesys/DirectoryWin32.h"
#include "platform/WholeFile.h"
#include "filesys/PathName.h"

namespace {

// A class-table entry matches when its type is registered with the same layout checksum.
bool LayoutMatches(uint64_t symbol, uint32_t checksum) {
    MetaClassDescription* desc = MetaClassDescription::FindBySymbol(symbol);
    return desc && desc->GetVersionInfo()->mVersionCrc == checksum;
}

struct MagicInfo {
    uint32_t mMagic;
    int mVersion;
    bool mCompressed;
    int mParamSet; // -1: not enciphered
};

constexpr MagicInfo kMagics[] = {
    {MetaStream::kMagicNIBM, 1, false, -1},
    {MetaStream::kMagicSEBM, 1, false, 0},
    {MetaStream::kMagicV2a, 2, false, 1},
    {MetaStream::kMagicV2b, 2, false, 1},
    {MetaStream::kMagicV2c, 2, false, 1},
    {MetaStream::kMagicERTM, 3, false, -1},
    {MetaStream::kMagicMOCM, 3, true, -1},
    {MetaStream::kMagicEnciphered, 3, false, 2},
    {MetaStream::kMagicEncipheredCompressed, 3, true, 2},
};

// An inflated stream: its header and body in one buffer of their final size, read in place. The buffer is
// never zeroed first: the header is copied in and inflate fills every byte of the body.
class InflatedStreamFile final : public MetaStreamFile {
public:
    InflatedStreamFile(std::string name, std::unique_ptr<uint8_t[]> bytes, uint64_t size,
                       const MetaStreamFile& from)
        : mName(std::move(name)), mpBytes(std::move(bytes)), mSize(size),
          mMemberBlocks(from.HasMemberBlocks()), mDebugStrings(from.HasDebugStrings()) {}

    uint64_t Read(void* dst, uint64_t count) override {
        const uint64_t n = count < mSize - mPosition ? count : mSize - mPosition;
        std::memcpy(dst, mpBytes.get() + mPosition, n);
        mPosition += n;
        return n;
    }
    uint64_t Write(const void*, uint64_t) override { return 0; }
    bool Seek(uint64_t position) override {
        if (position > mSize)
            return false;
        mPosition = position;
        return true;
    }
    uint64_t GetPosition() const override { return mPosition; }
    uint64_t GetSize() const override { return mSize; }
    bool HasMemberBlocks() const override { return mMemberBlocks; }
    bool HasDebugStrings() const override { return mDebugStrings; }
    const std::string& GetName() const override { return mName; }
    const uint8_t* GetMemory() const override { return mpBytes.get(); }

private:
    std::string mName;
    std::unique_ptr<uint8_t[]> mpBytes;
    uint64_t mSize;
    uint64_t mPosition = 0;
    bool mMemberBlocks;
    bool mDebugStrings;
};

} // namespace

MetaStream::MetaStream() {
    mBlockStack.reserve(64);
    mParams = GetArchiveBlockCipherSettings().mStreamParams[0];
    std::memset(mBlockBuffer, 0, sizeof(mBlockBuffer));
}

MetaStream::~MetaStream() {
    Close();
}

bool MetaStream::HasMemberBlocks() const {
    return !(IsRead() && mFile && !mFile->HasMemberBlocks());
}
const ArchiveHuffmanCoder* MetaStream::GetHuffmanCoder() const {
    return IsRead() && mFile ? mFile->GetHuffmanCoder() : nullptr;
}
bool MetaStream::HasDebugStrings() const {
    return !(IsRead() && mFile && !mFile->HasDebugStrings());
}

bool MetaStream::FailOpen(const char* what) {
    FailFileSystem(what);
    ReleaseFiles();
    return false;
}

void MetaStream::FailFileSystem(const char* what) {
    ConsoleLine(eConsoleError, "FileSystem") << what << ": " << GetPath();
}

void MetaStream::ResetCipher() {
    mCipher.SetKey();
    std::memset(mBlockBuffer, 0, sizeof(mBlockBuffer));
    mBlockCounter = 0;
    mBlockFill = 0;
    mBlockLength = 0;
    mBlockPosition = 0;
}

void MetaStream::TransformBlock(uint8_t* block, uint32_t length, uint64_t number, bool encipher) const {
    if (number % mParams.mCipherPeriod == 0) {
        if (encipher)
            mCipher.Encrypt(block, length);
        else
            mCipher.Decrypt(block, length);
    } else if (number % mParams.mInversionPeriod != 0) {
        // A word at a time: most blocks of a body are inverted ones (block sizes are multiples of 8).
        uint32_t i = 0;
        for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, block + i, sizeof word);
            word = ~word;
            std::memcpy(block + i, &word, sizeof word);
        }
        for (; i < length; ++i)
            block[i] = uint8_t(~block[i]);
    }
}

// ---- opening -------------------------------------------------------------------------------------------

bool MetaStream::OpenFromFile(MetaStreamFile* file, Mode mode) {
    Close();
    return OpenExternal(file, mode);
}

bool MetaStream::OpenFromFile(FileInterface* file, Mode mode) {
    Close();
    if (!file)
        return false;
    mExternalAdapter = std::make_unique<MetaStreamFileInterface>(file, false);
    return OpenExternal(mExternalAdapter.get(), mode);
}

bool MetaStream::OpenExternal(MetaStreamFile* file, Mode mode) {
    if (!file)
        return false;
    mFileName = file->GetName();
    mExternalFile = file;
    if (mode == eMetaStream_Write) {
        return BeginWrite(false);
    }
    return OpenRead(file, 0, false);
}

// Writing collects the body in memory; Close produces the file.
bool MetaStream::BeginWrite(bool compress) {
    mMode = eMetaStream_Write;
    mCompressed = compress;
    mBody = std::make_unique<MetaStreamMemoryFile>(mFileName);
    mFlags = 0;
    return true;
}

bool MetaStream::OpenOwnedFile(std::unique_ptr<MetaStreamFile> file, Mode mode, uint64_t startOffset,
                               bool compress) {
    Close();
    if (!file)
        return false;
    mFileName = file->GetName();
    return OpenOwned(std::move(file), mode, startOffset, compress);
}

bool MetaStream::OpenOwned(std::unique_ptr<MetaStreamFile> file, Mode mode, uint64_t startOffset,
                           bool compress) {
    if (mode == eMetaStream_Write) {
        if (startOffset != 0 && compress)
            return false;
        mOwnedFile = std::move(file);
        return BeginWrite(compress);
    }
    MetaStreamFile* raw = file.get();
    mOwnedFile = std::move(file);
    return OpenRead(raw, startOffset, true);
}

bool MetaStream::Open(const String& name, Mode mode, uint64_t startOffset, int, bool compress) {
    Close();
    FileSysBase* fs = FileSysBase::Get();
    const String bare = pathname::FileName(name.View());
    mFileName = bare.StdString();
    if (!fs) {
        ConsoleLine(eConsoleNotice, "FileSystem") << "MetaStream: no file system for " << mFileName;
        return false;
    }
    if (mode == eMetaStream_Write) {
        if (startOffset != 0 && compress)
            return false;
        // Nothing is written before Close; with no folder to write into, Close reports it.
        FileSys_Directory* folder = fs->SelectWriteDirectory(name);
        mOutputDirectoryPath = folder ? folder->GetPath().StdString() : std::string();
        mPath = mOutputDirectoryPath + mFileName;
        mWriteByName = true;
        return BeginWrite(compress);
    }
    FileInterface* file = fs->OpenFile(bare, eFileRead, FileSysBase::eSource_Any);
    if (!file) {
        ConsoleLine(eConsoleNotice, "FileSystem") << "MetaStream: cannot open " << mFileName;
        return false;
    }
    mPath = (fs->GetCurrentDirectoryPath() + bare).StdString();
    return OpenOwned(std::make_unique<MetaStreamFileInterface>(file, true), eMetaStream_Read, startOffset,
                     false);
}

MetaStreamFile* MetaStream::OpenOutputByName() {
    FileSysBase* fs = FileSysBase::Get();
    // The folder chosen at Open by its exact path: an archive or zip file that merely lists a folder of
    // that path answers a lookup by name first, but takes no files.
    FileSys_Directory* dir =
        fs && !mOutputDirectoryPath.empty() ? fs->FindFolderOfPath(String(mOutputDirectoryPath)) : nullptr;
    if (!dir || dir->IsDisabled()) {
        FailFileSystem("MetaStream: no folder to write");
        return nullptr;
    }
    fs->SetCurrentDirectory(dir);
    // A folder on disk takes the stream whole, written beside the file and renamed over it: a disk that
    // fills half-way keeps the old file instead of leaving it cut short. As the folder's own files, the
    // folder part of the name is dropped.
    std::string osPath;
    auto* const folder = dynamic_cast<DirectoryWin32*>(dir);
    if (folder && folder->MakeOsPath(pathname::FileName(String(mFileName)), osPath)) {
        mReplacePath = osPath;
        mOwnedFile = std::make_unique<MetaStreamMemoryFile>(osPath);
        return mOwnedFile.get();
    }
    FileInterface* file = dir->OpenFile(String(mFileName), eFileWrite);
    if (!file) {
        FailFileSystem("MetaStream: cannot create");
        return nullptr;
    }
    mOwnedFile = std::make_unique<MetaStreamFileInterface>(file, true);
    return mOwnedFile.get();
}

bool MetaStream::OpenRead(MetaStreamFile* file, uint64_t startOffset, bool allowCompressed) {
    mMode = eMetaStream_Read;
    mFlags = 0;
    mClassTable.clear();
    mBlockStack.clear();
    mObjectDepth = 0;
    mFile = file;
    if (!ReadHeader(startOffset, allowCompressed)) {
        SetError();
        return false;
    }
    return true;
}

bool MetaStream::ReadHeader(uint64_t startOffset, bool allowCompressed) {
    // A file the stream owns is read from the offset, wherever it stands (an image inside a save may
    // start at 0 after its trailer was read); a caller's file from where the caller left it.
    if ((mOwnedFile || startOffset > 0) && !mFile->Seek(startOffset)) {
        return FailOpen("MetaStream start offset beyond the file");
    }
    uint8_t raw[4];
    const MagicInfo* info = nullptr;
    if (mFile->Read(raw, 4) == 4) {
        const uint32_t magic = LoadLE32(raw);
        for (const MagicInfo& m : kMagics)
            if (m.mMagic == magic)
                info = &m;
    }
    if (!info || (info->mCompressed && !allowCompressed)) {
        return FailOpen("MetaStream unknown magic");
    }
    mHeaderVersion = info->mVersion;
    mCompressed = info->mCompressed;
    mEnciphered = info->mParamSet >= 0;
    if (mEnciphered)
        mParams = GetArchiveBlockCipherSettings().mStreamParams[info->mParamSet];
    if (mCompressed) {
        uint8_t len[4];
        if (mFile->Read(len, 4) != 4) {
            return FailOpen("MetaStream truncated header");
        }
        mUncompressedSize = int64_t(LoadLE32(len));
        if (uint64_t(mUncompressedSize) > mMaxBodyBytes)
            return FailOpen("MetaStream body larger than its reader takes");
    }
    if (mEnciphered)
        ResetCipher();

    uint32_t count = 0;
    Serialize(count);
    if (HasError())
        return FailOpen("MetaStream truncated class table");
    if (count > kMaxClasses)
        return FailOpen("MetaStream class table too large");
    // Each entry holds at least 8 bytes: a count the stream cannot hold is damage, not a reason to allocate.
    if (uint64_t(count) * 8 > GetRemaining())
        return FailOpen("MetaStream truncated class table");
    mClassTable.reserve(count);
    bool allMatch = true;
    for (uint32_t i = 0; i < count && !HasError(); ++i) {
        ClassEntry e{0, 0};
        if (mHeaderVersion >= 3) {
            Serialize(e.mTypeSymbol);
        } else {
            std::string name;
            SerializeStdString(name);
            if (!HasError() && !MetaClassDescription::FindByStoredName(String(name), &e.mTypeSymbol))
                ConsoleLine(eConsoleInfo, "MetaStream") << "unknown class " << name << " in " << mFileName;
        }
        Serialize(e.mLayoutChecksum);
        if (!LayoutMatches(e.mTypeSymbol, e.mLayoutChecksum))
            allMatch = false;
        mClassTable.push_back(e);
    }
    if (HasError())
        return FailOpen("MetaStream truncated class table");

    if (mCompressed) {
        if (mEnciphered && mBlockFill > 0) {
            // The body starts on the next block boundary: the writer padded the last header block.
            if (!mFile->Seek(mBlockPosition + mParams.mBlockSize)) {
                return FailOpen("MetaStream truncated header block");
            }
            mBlockFill = 0;
            mBlockLength = 0;
        }
        if (startOffset != 0 || !DecompressBody()) {
            return FailOpen("MetaStream cannot decompress");
        }
    }
    if (allMatch)
        mFlags |= eStreamFlag_LayoutsMatch;
    else
        mFlags &= ~uint32_t(eStreamFlag_LayoutsMatch);
    StartCursor();
    return true;
}

void MetaStream::StartCursor() {
    // An enciphered body is read in place only once it has been deciphered whole (compressed streams).
    const uint8_t* const memory = mEnciphered && !mCompressed ? nullptr : mFile->GetMemory();
    if (!memory)
        return;
    mpCursorBase = memory;
    mpCursor = memory + mFile->GetPosition();
    mpCursorEnd = mpCursorLimit = memory + mFile->GetSize();
}

bool MetaStream::DecompressBody() {
    const uint64_t headerLength = mFile->GetPosition();
    const uint64_t size = mFile->GetSize();
    if (mUncompressedSize < 0 || headerLength > size)
        return false;
    const uint64_t packedLength = size - headerLength;
    const uint64_t bodyLength = uint64_t(mUncompressedSize);
    // Deflate cannot expand its input more than about 1032 times: a declared length beyond what the
    // packed bytes could give is damage, and is never allocated.
    if (bodyLength > MostRawInflatedBytes(packedLength))
        return false;
    // Header and body in one buffer at their final size; inflate writes the body straight into place.
    const uint64_t total = headerLength + bodyLength;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]);
    if (!bytes)
        return false;
    uint8_t* const body = bytes.get() + headerLength;
    // The packed bytes are read in place when the file is in memory, else copied aside once.
    if (const uint8_t* memory = mFile->GetMemory()) {
        if (!InflateRawInto(memory + headerLength, packedLength, body, bodyLength))
            return false;
    } else {
        StreamTempBuffer packed(packedLength, packedLength);
        if (!packed.Data() || mFile->Read(packed.Data(), packedLength) != packedLength ||
            !InflateRawInto(packed.Data(), packedLength, body, bodyLength))
            return false;
    }
    if (!mFile->Seek(0) || mFile->Read(bytes.get(), headerLength) != headerLength)
        return false;
    if (mEnciphered) {
        // The body's blocks run on from the header's; deciphered here in one pass, the body is then read
        // in place like a plain one. A short tail is stored plain.
        const uint64_t whole = bodyLength - bodyLength % mParams.mBlockSize;
        for (uint64_t off = 0; off < whole; off += mParams.mBlockSize)
            TransformBlock(body + off, mParams.mBlockSize, mBlockCounter++, false);
    }
    auto memory = std::make_unique<InflatedStreamFile>(mFileName, std::move(bytes), total, *mFile);
    memory->Seek(headerLength);
    if (mOwnedFile)
        mOwnedFile->Close();
    mOwnedFile = std::move(memory);
    mFile = mOwnedFile.get();
    return true;
}

// ---- closing -------------------------------------------------------------------------------------------

void MetaStream::ReleaseFiles() {
    // A file the caller keeps stands where the stream stopped reading.
    if (mpCursorBase && mFile)
        mFile->Seek(uint64_t(mpCursor - mpCursorBase));
    mpCursorBase = mpCursor = mpCursorEnd = mpCursorLimit = nullptr;
    if (mOwnedFile)
        mOwnedFile->Close();
    mOwnedFile.reset();
    mFile = nullptr;
    mExternalFile = nullptr;
    mExternalAdapter.reset();
    mWriteByName = false;
    mBody.reset();
    mBlockStack.clear();
    mObjectDepth = 0;
}

bool MetaStream::Close() {
    bool ok = true;
    if (mMode == eMetaStream_Write && mBody)
        ok = CloseWrite();
    ReleaseFiles();
    mEncipherWrites = false;
    mMode = eMetaStream_Read;
    mPath.clear();
    mOutputDirectoryPath.clear();
    mReplacePath.clear();
    return ok;
}

bool MetaStream::WriteOut(MetaStreamFile& out, const uint8_t* bytes, uint64_t count) {
    if (!mEncipherWrites)
        return out.Write(bytes, count) == count;
    while (count > 0) {
        const uint32_t room = mParams.mBlockSize - mBlockFill;
        const uint32_t n = count < room ? uint32_t(count) : room;
        std::memcpy(mBlockBuffer + mBlockFill, bytes, n);
        mBlockFill += n;
        bytes += n;
        count -= n;
        if (mBlockFill == mParams.mBlockSize && !FlushBlock(out))
            return false;
    }
    return true;
}

// Writes the block buffer as one whole enciphered block; a partly filled one goes out with its unused rest
// zero, so the next data starts on a block boundary. An empty buffer writes nothing: a reader that ends its
// header exactly on a boundary has nothing to skip.
bool MetaStream::FlushBlock(MetaStreamFile& out) {
    if (mBlockFill == 0)
        return true;
    TransformBlock(mBlockBuffer, mParams.mBlockSize, mBlockCounter, true);
    if (out.Write(mBlockBuffer, mParams.mBlockSize) != mParams.mBlockSize)
        return false;
    ++mBlockCounter;
    mBlockFill = 0;
    std::memset(mBlockBuffer, 0, mParams.mBlockSize);
    return true;
}

bool MetaStream::CloseWrite() {
    if (HasError()) {
        // A half-serialised object must not replace a good file: nothing is written, and the caller (a
        // save, the preferences) learns it from this line and from Close's answer.
        FailFileSystem("MetaStream not written: serialising it failed");
        return false;
    }
    MetaStreamFile* out = mExternalFile ? mExternalFile : mOwnedFile.get();
    if (!out && mWriteByName)
        out = OpenOutputByName();
    if (!out)
        return false;
    const uint64_t bodyLength = mBody->GetSize();
    if (bodyLength > 0xFFFFFFFFull) {
        FailFileSystem("MetaStream body too large");
        return false;
    }
    const bool encipher = mWriteEnciphered;
    uint32_t magic;
    if (mCompressed)
        magic = encipher ? kMagicEncipheredCompressed : kMagicMOCM;
    else
        magic = encipher ? kMagicEnciphered : kMagicERTM;
    uint8_t head[8];
    StoreLE32(head, magic);
    StoreLE32(head + 4, uint32_t(bodyLength));
    bool ok = out->Write(head, mCompressed ? 8 : 4) == (mCompressed ? 8u : 4u);

    if (encipher) {
        mParams = GetArchiveBlockCipherSettings().mStreamParams[2];
        ResetCipher();
        mEncipherWrites = true;
    }
    std::vector<uint8_t> table(4 + 12 * mClassTable.size());
    StoreLE32(table.data(), uint32_t(mClassTable.size()));
    for (size_t i = 0; i < mClassTable.size(); ++i) {
        StoreLE64(table.data() + 4 + 12 * i, mClassTable[i].mTypeSymbol);
        StoreLE32(table.data() + 12 + 12 * i, mClassTable[i].mLayoutChecksum);
    }
    ok = ok && WriteOut(*out, table.data(), table.size());

    std::vector<uint8_t>& body = mBody->Bytes();
    if (!mCompressed) {
        ok = ok && WriteOut(*out, body.data(), body.size());
        mEncipherWrites = false;
        // The tail shorter than a block is stored as it is.
        ok = ok && out->Write(mBlockBuffer, mBlockFill) == mBlockFill;
        mBlockFill = 0;
    } else {
        if (encipher) {
            ok = ok && FlushBlock(*out);
            const uint64_t whole = body.size() - body.size() % mParams.mBlockSize;
            for (uint64_t off = 0; off < whole; off += mParams.mBlockSize)
                TransformBlock(body.data() + off, mParams.mBlockSize, mBlockCounter++, true);
        }
        mEncipherWrites = false;
        const uint64_t bound = DeflateRawBound(body.size());
        StreamTempBuffer packed(bound, bound);
        uint64_t produced = 0;
        if (ok && (bound == 0 || !packed.Data() ||
                   !DeflateRawInto(body.data(), body.size(), packed.Data(), bound, produced))) {
            FailFileSystem("MetaStream compression failed");
            ok = false;
        }
        ok = ok && out->Write(packed.Data(), produced) == produced;
    }
    mEncipherWrites = false;
    if (ok && !mReplacePath.empty()) {
        const std::vector<uint8_t>& whole = static_cast<MetaStreamMemoryFile*>(out)->Bytes();
        ok = platform::ReplaceWholeFile(
            mReplacePath, std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()));
    }
    mReplacePath.clear();
    if (!ok)
        FailFileSystem("MetaStream write failed");
    if (out == mOwnedFile.get())
        ok = mOwnedFile->Close() && ok;
    return ok;
}

// ---- raw bytes -----------------------------------------------------------------------------------------

uint64_t MetaStream::WriteData(const void* bytes, uint64_t count) {
    if (count == 0 || !IsWrite() || !mBody)
        return 0;
    return mBody->Write(bytes, count);
}

uint64_t MetaStream::ReadEnciphered(uint8_t* dst, uint64_t count) {
    uint64_t done = 0;
    while (done < count) {
        if (mBlockFill == 0) {
            mBlockPosition = mFile->GetPosition();
            mBlockLength = uint32_t(mFile->Read(mBlockBuffer, mParams.mBlockSize));
            if (mBlockLength == 0)
                break;
            // A short block at the end of the file is stored plain.
            if (mBlockLength == mParams.mBlockSize)
                TransformBlock(mBlockBuffer, mBlockLength, mBlockCounter, false);
            ++mBlockCounter;
        }
        const uint64_t avail = mBlockLength - mBlockFill;
        const uint64_t want = count - done;
        if (want < avail) {
            std::memcpy(dst + done, mBlockBuffer + mBlockFill, want);
            mBlockFill += uint32_t(want);
            return count;
        }
        std::memcpy(dst + done, mBlockBuffer + mBlockFill, avail);
        done += avail;
        mBlockFill = 0;
        if (mBlockLength < mParams.mBlockSize) {
            mBlockLength = 0;
            break; // that was the last block
        }
    }
    return done;
}

uint64_t MetaStream::ReadData(void* bytes, uint64_t count) {
    if (count == 0)
        return 0;
    uint64_t got = 0;
    if (mpCursorBase && !HasError()) {
        const uint64_t left = uint64_t(mpCursorEnd - mpCursor);
        got = count < left ? count : left;
        std::memcpy(bytes, mpCursor, got);
        mpCursor += got;
    } else if (IsRead() && mFile && !HasError()) {
        got = mEnciphered ? ReadEnciphered(static_cast<uint8_t*>(bytes), count) : mFile->Read(bytes, count);
    }
    if (got < count) {
        std::memset(static_cast<uint8_t*>(bytes) + got, 0, count - got);
        SetError();
    }
    return got;
}

uint64_t MetaStream::GetPosition() const {
    if (IsWrite())
        return mBody ? mBody->GetPosition() : 0;
    if (mpCursorBase)
        return uint64_t(mpCursor - mpCursorBase);
    if (!mFile)
        return 0;
    if (mEnciphered && mBlockFill > 0)
        return mBlockPosition + mBlockFill;
    return mFile->GetPosition();
}

uint64_t MetaStream::GetRemaining() const {
    if (!IsRead() || !mFile)
        return 0;
    const uint64_t size = mFile->GetSize();
    const uint64_t pos = GetPosition();
    return pos < size ? size - pos : 0;
}

bool MetaStream::Seek(uint64_t position) {
    if (IsWrite())
        return mBody && mBody->Seek(position);
    if (mpCursorBase && !mEnciphered) {
        if (position > uint64_t(mpCursorLimit - mpCursorBase))
            return false;
        mpCursor = mpCursorBase + position;
        if (HasError())
            mpCursorEnd = mpCursor; // still none in place
        return true;
    }
    if (!mFile || mEnciphered)
        return false;
    return mFile->Seek(position);
}

// An enciphered stream cannot seek: moving forward reads and drops the bytes, which keeps the block
// numbering and the reader aligned with what follows.
void MetaStream::SkipForward(uint64_t count) {
    if (!mEnciphered) {
        if (!Seek(GetPosition() + count))
            SetError();
        return;
    }
    if (count > GetRemaining()) {
        SetError();
        return;
    }
    uint8_t scratch[256];
    while (count > 0 && !HasError()) {
        const uint64_t n = count < sizeof(scratch) ? count : sizeof(scratch);
        ReadData(scratch, n);
        count -= n;
    }
}

void MetaStream::SkipBytes(uint64_t count) {
    if (count == 0)
        return;
    if (IsWrite()) {
        if (mBody)
            mBody->Seek(mBody->GetPosition() + count < mBody->GetSize() ? mBody->GetPosition() + count
                                                                        : mBody->GetSize());
        return;
    }
    if (mFile)
        SkipForward(count);
}

void MetaStream::SkipToBlockEnd() {
    if (mBlockStack.empty())
        return;
    const uint64_t target = mBlockStack.back();
    if (IsWrite()) {
        if (mBody)
            mBody->Seek(target);
        return;
    }
    const uint64_t pos = GetPosition();
    if (mFile && target > pos)
        SkipForward(target - pos);
}

bool MetaStream::EnterObject() {
    if (mObjectDepth >= kMaxObjectDepth) {
        SetError();
        return false;
    }
    ++mObjectDepth;
    return true;
}

// ---- blocks --------------------------------------------------------------------------------------------

void MetaStream::BeginBlock() {
    const uint64_t start = GetPosition();
    if (IsWrite()) {
        mBlockStack.push_back(start);
        uint32_t placeholder = 0;
        Serialize(placeholder);
        return;
    }
    uint32_t length = 0;
    Serialize(length);
    const uint64_t end = start + length;
    // The length counts its own four bytes, and a block ends inside the stream and inside its parent.
    const uint64_t limit = mBlockStack.empty() ? (mFile ? mFile->GetSize() : 0) : mBlockStack.back();
    if (HasError() || length < 4 || end > limit)
        SetError();
    mBlockStack.push_back(end);
}

void MetaStream::EndBlock() {
    if (mBlockStack.empty()) {
        SetError();
        return;
    }
    const uint64_t mark = mBlockStack.back();
    mBlockStack.pop_back();
    if (IsWrite()) {
        if (!mBody)
            return;
        const uint64_t end = mBody->GetPosition();
        const uint64_t length = end - mark;
        if (length > 0xFFFFFFFFull) {
            SetError();
            return;
        }
        uint8_t raw[4];
        StoreLE32(raw, uint32_t(length));
        mBody->Seek(mark);
        mBody->Write(raw, 4);
        mBody->Seek(end);
        return;
    }
    if (HasError() || !mFile)
        return;
    const uint64_t pos = GetPosition();
    if (pos > mark) {
        // The reader took bytes that belong to what follows the block: the data is not what it expects.
        SetError();
    } else if (pos < mark) {
        SkipForward(mark - pos);
    }
}

// ---- class table ---------------------------------------------------------------------------------------

void MetaStream::AddVersionInfo(uint64_t typeSymbol, uint32_t layoutChecksum) {
    if (!IsWrite() || FindVersionInfo(typeSymbol))
        return;
    if (mClassTable.size() >= kMaxClasses) {
        // A reader refuses such a table: fail now rather than write an unreadable stream.
        SetError();
        return;
    }
    mClassTable.push_back({typeSymbol, layoutChecksum});
}

const MetaStream::ClassEntry* MetaStream::FindVersionInfo(uint64_t typeSymbol) const {
    for (const ClassEntry& e : mClassTable)
        if (e.mTypeSymbol == typeSymbol)
            return &e;
    return nullptr;
}
