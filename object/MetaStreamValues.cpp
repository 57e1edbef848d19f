// MetaStream values: integers, floats, bools, strings and symbols in both directions, little-endian.
#include <cstring>
#include <string_view>
#include <type_traits>

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaStream.h"
#include "object/MetaStreamText.h"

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

// Reading a text: a u32 length, then the bytes. A stream in memory gives the bytes in place and the text
// is built straight from them; any other reads them straight into the text's own storage, once the length
// is known to fit in what the stream holds (a damaged length never allocates). A length of 0, or a read
// that fails, leaves the caller's text as it was.
template <class Text> void ReadText(MetaStream& s, Text& out) {
    if (ReadTextInPlace(s, out)) [[likely]]
        return;
    uint32_t length = 0;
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
    read.resize(metastream_detail::TextLength(read.data(), length));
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

template <class Text> void SerializeText(MetaStream& s, Text& text) {
    if (!s.IsWrite())
        ReadText(s, text);
    else if (!WriteText(s, text))
        s.SetError();
}

} // namespace

void MetaStream::SerializeStdString(std::string& s) {
    SerializeText(*this, s);
}

void MetaStream::SerializeString(String& s) {
    SerializeText(*this, s);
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
