// MetaStream: the binary serialisation stream (magic, class table, cipher framing, compression, blocks).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesys/ArchiveBlockCipher.h"
#include "filesys/ZlibRaw.h"
#include "foundation/ByteOrder.h"

class ArchiveHuffmanCoder;
class FileInterface;
class MetaStreamFile;
class String;
class Symbol;
class MetaStreamMemoryFile;

class MetaStream {
public:
    enum Mode : int { eMetaStream_Read = 0, eMetaStream_Write = 1 };
    enum StreamFlags : uint32_t {
        eStreamFlag_Error = 0x2,        // any failure; callers test it after serialising
        eStreamFlag_LayoutsMatch = 0x8, // reading: every class of the table has the running layout
    };
    static constexpr uint32_t kMaxClasses = 1000;
    static constexpr uint32_t kBlockBufferSize = 512;
    // The most bytes raw inflate can give per packed byte: the file system's bound, under the stream's name.
    static constexpr uint64_t kMaxInflateRatio = kRawInflateMaxRatio;
    // The largest body a compressed stream inflates to unless its reader sets another limit: a 32-bit
    // game (2 GB of address space) could not hold a larger resource beside the rest of the game.
    static constexpr uint64_t kDefaultMaxBodyBytes = 512ull << 20;

    // Magics (little-endian u32 at the start of a stream).
    static constexpr uint32_t kMagicNIBM = 0x4D42494E;
    static constexpr uint32_t kMagicSEBM = 0x4D424553;
    static constexpr uint32_t kMagicV2a = 0x64AFDEFB;
    static constexpr uint32_t kMagicV2b = 0xEB794091;
    static constexpr uint32_t kMagicV2c = 0xFB4A1764;
    static constexpr uint32_t kMagicERTM = 0x4D545245;
    static constexpr uint32_t kMagicMOCM = 0x4D434F4D;
    static constexpr uint32_t kMagicEnciphered = 0x64AFDEAA;
    static constexpr uint32_t kMagicEncipheredCompressed = 0x64AFDEBB;

    struct ClassEntry {
        uint64_t mTypeSymbol;
        uint32_t mLayoutChecksum;
    };

    MetaStream();
    ~MetaStream();
    MetaStream(const MetaStream&) = delete;
    MetaStream& operator=(const MetaStream&) = delete;

    // Through the file system. Reading opens the bare file name where the search list finds it. Writing
    // keeps the folder that the name's folder part resolves to (location slot 2 when none) and creates
    // the file there at Close. A start offset skips bytes before the stream (reading, uncompressed only).
    bool Open(const String& name, Mode mode, uint64_t startOffset = 0, int unused = 0, bool compress = false);
    // Over a file the caller keeps (never closed by the stream). Reading accepts only uncompressed magics;
    // writing produces the final stream in `file` at Close.
    bool OpenFromFile(MetaStreamFile* file, Mode mode);
    bool OpenFromFile(FileInterface* file, Mode mode);
    // Over a file the stream takes over (closed and deleted by the stream); reading accepts every magic,
    // writing may compress. A start offset skips bytes before the stream (reading only, never compressed).
    bool OpenOwnedFile(std::unique_ptr<MetaStreamFile> file, Mode mode, uint64_t startOffset = 0,
                       bool compress = false);
    // Writing: produces the file (nothing is written before). With the error flag set nothing is written
    // at all, an existing file stays as it was, and Close reports it on "FileSystem" and answers false.
    // Safe to call twice.
    bool Close();

    // Reading: the most bytes a compressed body may inflate to, set before the stream opens and kept
    // across opens. A stream declaring more fails to open, before anything is allocated for its body.
    void SetMaxBodyBytes(uint64_t bytes) { mMaxBodyBytes = bytes; }
    uint64_t GetMaxBodyBytes() const { return mMaxBodyBytes; }
    // Reading into scratch objects only (a file checked before anything acts on it): readers whose
    // objects would otherwise bind to the running game (a rule's state set, a handle's cache record)
    // leave it alone. Kept across opens.
    void SetScratchRead(bool on) { mbScratchRead = on; }
    bool IsScratchRead() const { return mbScratchRead; }

    // Writing: every stream is enciphered unless a tool turns this off before Close (older plain magics).
    void SetWriteEnciphered(bool on) { mWriteEnciphered = on; }

    bool IsRead() const { return mMode == eMetaStream_Read; }
    bool IsWrite() const { return mMode == eMetaStream_Write; }
    uint32_t GetFlags() const { return mFlags; }
    bool HasError() const { return (mFlags & eStreamFlag_Error) != 0; }
    // Every failure goes through here: a failed stream also holds no bytes in place from then on, so that
    // a read from memory learns of the failure from its bounds check alone.
    void SetError() {
        mFlags |= eStreamFlag_Error;
        mpCursorEnd = mpCursor;
    }
    int GetHeaderVersion() const { return mHeaderVersion; }
    bool IsCompressed() const { return mCompressed; }
    bool IsEnciphered() const { return mEnciphered; }
    const std::string& GetFileName() const { return mFileName; }
    // Directory path + file name (streams opened by name), else the file name.
    const std::string& GetPath() const { return mPath.empty() ? mFileName : mPath; }
    bool HasMemberBlocks() const;
    bool HasDebugStrings() const;
    // The symbol code of the archive the stream reads from; null for other files.
    const ArchiveHuffmanCoder* GetHuffmanCoder() const;

    // Raw bytes in the current direction. A read that cannot be served in full sets the error flag and
    // returns the bytes delivered (the rest of `bytes` is zeroed).
    uint64_t WriteData(const void* bytes, uint64_t count);
    uint64_t ReadData(void* bytes, uint64_t count);
    // Reading a stream whose bytes are in memory (a plain stream over a memory file, or any inflated
    // body): the next `count` bytes in place, and the stream past them. Null, with nothing moved, when
    // the stream reads through its file, holds fewer bytes, or has failed: ReadData then gives the answer.
    const uint8_t* TakeBytes(uint64_t count) {
        if (uint64_t(mpCursorEnd - mpCursor) < count || !mpCursor)
            return nullptr;
        const uint8_t* const p = mpCursor;
        mpCursor += count;
        return p;
    }
    // Reading from memory, for a reader that may still decline the bytes: how many the stream holds in
    // place from where it stands (0 when it reads through its file, writes or has failed), where they
    // start, and past `count` of them once taken. The cursor is stored anew, not added to where it is
    // kept: the next read then loads it without waiting on the sum (a string read runs about a third
    // faster that way).
    uint64_t BytesInPlace() const { return uint64_t(mpCursorEnd - mpCursor); }
    const uint8_t* CursorBytes() const { return mpCursor; }
    void PassBytes(const uint8_t* start, uint64_t count) { mpCursor = start + count; }
    // Reading from memory: a u32 length and that many bytes after it, in place, and the stream past
    // both. Null, with nothing moved, when the stream writes or reads through its file (no cursor runs
    // then), holds fewer bytes than the length says, or has failed: the caller then reads the length the
    // slow way and learns the failure.
    const char* TakeSizedBytes(uint32_t& length) {
        const uint8_t* const p = mpCursor;
        const uint64_t left = uint64_t(mpCursorEnd - p); // 0 without a cursor
        if (left < sizeof(uint32_t))
            return nullptr;
        length = LoadLE32(p);
        if (left - sizeof(uint32_t) < length)
            return nullptr;
        mpCursor = p + sizeof(uint32_t) + length;
        return reinterpret_cast<const char*>(p + sizeof(uint32_t));
    }
    // Position in the stream's own bytes; bytes left to read.
    uint64_t GetPosition() const;
    uint64_t GetRemaining() const;
    bool Seek(uint64_t position);
    void SkipBytes(uint64_t count);
    void SkipToBlockEnd();

    // Sized blocks: u32 length counted from the length field itself, then the content; blocks nest.
    void BeginBlock();
    void EndBlock();
    uint32_t GetBlockDepth() const { return uint32_t(mBlockStack.size()); }

    // Objects nest (a type holding a container of itself): a stream cannot make the reader recurse
    // deeper than this. Entering past it fails the stream.
    static constexpr uint32_t kMaxObjectDepth = 256;
    bool EnterObject();
    void LeaveObject() { mObjectDepth -= mObjectDepth > 0 ? 1 : 0; }

    // Both directions: little-endian at the natural width. Reading from memory is one bounds check and
    // one load, inline; everything else goes through SerializeFixed.
    void Serialize(uint8_t& v) { SerializeValue(v); }
    void Serialize(int8_t& v) { SerializeValue(v); }
    void Serialize(char& v) { SerializeValue(v); }
    void Serialize(uint16_t& v) { SerializeValue(v); }
    void Serialize(int16_t& v) { SerializeValue(v); }
    void Serialize(uint32_t& v) { SerializeValue(v); }
    void Serialize(int32_t& v) { SerializeValue(v); }
    void Serialize(uint64_t& v) { SerializeValue(v); }
    void Serialize(int64_t& v) { SerializeValue(v); }
    void Serialize(float& v) { SerializeValue(v); }
    void Serialize(double& v) { SerializeValue(v); }
    // Reading: `count` floats in a row (vectors, quaternions, boxes), with one bounds check when the
    // stream is in memory.
    void SerializeFloats(float* values, uint32_t count) {
        if (mMode == eMetaStream_Read)
            if (const uint8_t* p = TakeBytes(uint64_t(count) * sizeof(float))) [[likely]] {
                for (uint32_t i = 0; i < count; ++i)
                    values[i] = LoadLEValue<float>(p + i * sizeof(float));
                return;
            }
        for (uint32_t i = 0; i < count; ++i)
            Serialize(values[i]);
    }
    // '1' or '0'; reading also takes the older four-byte form.
    void SerializeBool(bool& v);
    // u32 length then the bytes; reading is bounded by the stream and stops the text at a zero byte.
    void SerializeStdString(std::string& s);
    void SerializeString(String& s);
    // 8 bytes then an (empty) debug string, unless the file declares none.
    void SerializeSymbolValue(uint64_t& crc64);
    void SerializeSymbol(Symbol& symbol);

    // Class table.
    void AddVersionInfo(uint64_t typeSymbol, uint32_t layoutChecksum);
    const ClassEntry* FindVersionInfo(uint64_t typeSymbol) const;
    const std::vector<ClassEntry>& GetClassTable() const { return mClassTable; }

private:
    template <class T> void SerializeValue(T& v) {
        if (mMode == eMetaStream_Read)
            if (const uint8_t* p = TakeBytes(sizeof(T))) [[likely]] {
                v = LoadLEValue<T>(p);
                return;
            }
        SerializeFixed(&v, sizeof(T));
    }
    // A value of `size` bytes (1, 2, 4 or 8) at `value`, written or read through the file; a failed
    // read leaves zero and sets the error flag.
    void SerializeFixed(void* value, uint32_t size);
    bool BeginWrite(bool compress);
    bool OpenRead(MetaStreamFile* file, uint64_t startOffset, bool allowCompressed);
    bool ReadHeader(uint64_t startOffset, bool allowCompressed);
    bool DecompressBody();
    void StartCursor();
    bool CloseWrite();
    MetaStreamFile* OpenOutputByName();
    bool OpenExternal(MetaStreamFile* file, Mode mode);
    bool OpenOwned(std::unique_ptr<MetaStreamFile> file, Mode mode, uint64_t startOffset, bool compress);
    void ReleaseFiles();
    void ResetCipher();
    void TransformBlock(uint8_t* block, uint32_t length, uint64_t number, bool encipher) const;
    uint64_t ReadEnciphered(uint8_t* dst, uint64_t count);
    bool WriteOut(MetaStreamFile& out, const uint8_t* bytes, uint64_t count);
    bool FlushBlock(MetaStreamFile& out);
    void SkipForward(uint64_t count);
    void FailFileSystem(const char* what);
    // Reports a failed open, lets the files go and answers false.
    bool FailOpen(const char* what);

    int mMode = eMetaStream_Read;
    uint32_t mFlags = 0;
    int mHeaderVersion = 0;
    std::string mFileName;
    std::string mPath;
    std::string mOutputDirectoryPath; // writing by name: where Close creates the file
    std::string mReplacePath;         // writing by name into a folder on disk: the file replaced whole
    bool mWriteByName = false;
    std::unique_ptr<MetaStreamFile> mExternalAdapter; // over a caller's FileInterface
    MetaStreamFile* mFile = nullptr;                  // read from; null when closed
    std::unique_ptr<MetaStreamFile> mOwnedFile;       // set when the stream owns mFile
    MetaStreamFile* mExternalFile = nullptr;          // the caller's file (OpenFromFile)
    std::unique_ptr<MetaStreamMemoryFile> mBody;      // writing: the body collected in memory
    std::vector<uint64_t> mBlockStack;
    uint32_t mObjectDepth = 0;
    std::vector<ClassEntry> mClassTable;
    bool mCompressed = false;
    bool mWriteEnciphered = true;
    int64_t mUncompressedSize = -1;
    uint64_t mMaxBodyBytes = kDefaultMaxBodyBytes;
    bool mbScratchRead = false;

    // Reading from memory: the file's bytes, the next byte to read, where reading in place stops (the end
    // of the bytes, or the cursor once the stream has failed) and the end of the bytes. While the cursor
    // runs, it (not the file's position) is where the stream stands; the file is moved there when it is
    // let go.
    const uint8_t* mpCursorBase = nullptr;
    const uint8_t* mpCursor = nullptr;
    const uint8_t* mpCursorEnd = nullptr;
    const uint8_t* mpCursorLimit = nullptr;

    // Cipher framing.
    bool mEnciphered = false;
    bool mEncipherWrites = false; // on only while Close writes an enciphered file
    ArchiveBlockCipher mCipher;
    MetaStreamCipherParams mParams{};
    uint64_t mBlockCounter = 0;
    uint64_t mBlockPosition = 0; // reading: the file position of the current block
    uint32_t mBlockFill = 0;     // writing: bytes in the buffer; reading: bytes consumed
    uint32_t mBlockLength = 0;   // reading: bytes in the current block (short at the end of a file)
    uint8_t mBlockBuffer[kBlockBufferSize];
};
