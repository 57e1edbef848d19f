// MetaStream values: integers, floats, bools, strings and symbols in both directions, little-endian.
#include <cstring>
#include <string_view>
#include <type_traits>

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaStream.h"

// ---- typed values --------------------------------------------------------------------------------------

void MetaStream::SerializeFixed(void* value, uint32_t size) {
    uint8_t raw[8] = {};
    uint64_t bits = 0;
    if (IsWrite()) {
        std::memcpy(&bits, value, size);
        for (uint32_t i = 0; i < size; ++i)
            raw[i] = uint8_t(bits >> (8 * i));
        WriteData(raw, size);
        return;
    }
    ReadData(raw, size);
    for (uint32_t i = 0; i < size; ++i)
        bits |= uint64_t(raw[i]) << (8 * i);
    std::memcpy(value, &bits, size);
}

void MetaStream::SerializeBool(bool& v) {
    if (IsWrite()) {
        char c = v ? '1' : '0';
        WriteData(&c, 1);
        return;
    }
    uint8_t b[4] = {};
    ReadData(b, 1);
    if (b[0] == '1' || b[0] == '0') {
        v = b[0] == '1';
        return;
    }
    // The older form: four bytes, true when any is non-zero.
    ReadData(b + 1, 3);
    v = (b[0] | b[1] | b[2] | b[3]) != 0;
}

namespace {

// True when some byte of the word is zero.
template <class Word> constexpr bool HasZeroByte(Word word) {
    constexpr Word kOnes = Word(0x0101010101010101ull);
    constexpr Word kHighs = Word(0x8080808080808080ull);
    return ((word - kOnes) & ~word & kHighs) != 0;
}

template <class Word> Word LoadWord(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The bytes of `text` before its first zero, at most `length`. Stored texts are short and almost never
// hold a zero: from 4 to 16 bytes, two overlapping words answer "none" without a loop. Otherwise the text
// is scanned a word at a time (a library search costs more than that for short texts), then by byte.
inline size_t TextLength(const char* text, size_t length) {
    if (length >= sizeof(uint64_t) && length <= 2 * sizeof(uint64_t)) {
        if (!HasZeroByte(LoadWord<uint64_t>(text)) &&
            !HasZeroByte(LoadWord<uint64_t>(text + length - sizeof(uint64_t))))
            return length;
    } else if (length >= sizeof(uint32_t) && length < sizeof(uint64_t)) {
        if (!HasZeroByte(LoadWord<uint32_t>(text)) &&
            !HasZeroByte(LoadWord<uint32_t>(text + length - sizeof(uint32_t))))
            return length;
    }
    size_t n = 0;
    for (; n + sizeof(uint64_t) <= length; n += sizeof(uint64_t))
        if (HasZeroByte(LoadWord<uint64_t>(text + n)))
            break;
    while (n < length && text[n] != 0)
        ++n;
    return n;
}

// A text stored in place: it ends at its first zero byte. A length of 0 leaves the caller's text as it was.
template <class Text> inline void AssignStoredText(Text& out, const char* text, uint32_t length) {
    if (length == 0)
        return;
    // Appending to a cleared text reuses its storage with none of assign's overlap handling: the bytes
    // are the stream's, never the text's own.
    out.clear();
    out.append(text, TextLength(text, length));
}

// Reading a text: a u32 length, then the bytes. A stream in memory gives the bytes in place and the text
// is built straight from them; any other reads them straight into the text's own storage, once the length
// is known to fit in what the stream holds (a damaged length never allocates). A length of 0, or a read
// that fails, leaves the caller's text as it was.
template <class Text> void ReadText(MetaStream& s, Text& out) {
    uint32_t length = 0;
    if (const char* text = s.TakeSizedBytes(length)) [[likely]] {
        AssignStoredText(out, text, length);
        return;
    }
    s.Serialize(length);
    if (length == 0 || s.HasError())
        return;
    if (length > s.GetRemaining()) {
        s.SetError();
        return;
    }
    Text read;
    read.resize(length);
    if (s.ReadData(read.data(), length) != length)
        return;
    read.resize(TextLength(read.data(), length));
    out = std::move(read);
}

template <class Text> bool WriteText(MetaStream& s, const Text& text) {
    if (text.size() > 0xFFFFFFFFull)
        return false;
    uint32_t length = uint32_t(text.size());
    s.Serialize(length);
    s.WriteData(text.data(), text.size());
    return true;
}

} // namespace

void MetaStream::SerializeStdString(std::string& s) {
    if (IsWrite()) {
        if (!WriteText(*this, s))
            mFlags |= eStreamFlag_Error;
        return;
    }
    ReadText(*this, s);
}

// The common case, a text read from memory, without a stack frame; everything else out of line.
void MetaStream::SerializeString(String& s) {
    uint32_t length;
    if (mMode == eMetaStream_Read)
        if (const char* text = TakeSizedBytes(length)) [[likely]] {
            AssignStoredText(s, text, length);
            return;
        }
    SerializeStringSlow(s);
}

[[gnu::noinline]] void MetaStream::SerializeStringSlow(String& s) {
    if (IsWrite()) {
        if (!WriteText(*this, s))
            mFlags |= eStreamFlag_Error;
        return;
    }
    ReadText(*this, s);
}

void MetaStream::SerializeSymbol(Symbol& symbol) {
    SerializeSymbolValue(symbol.mCrc64);
}

void MetaStream::SerializeSymbolValue(uint64_t& crc64) {
    Serialize(crc64);
    if (IsWrite() || HasDebugStrings()) {
        std::string debug;
        SerializeStdString(debug);
    }
}
