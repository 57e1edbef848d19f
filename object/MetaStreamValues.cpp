// MetaStream values: integers, floats, bools, strings and symbols in both directions, little-endian.
#include <cstring>
#include <string_view>
#include <type_traits>

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaStream.h"
#include "object/StreamTempBuffer.h"

// ---- typed values --------------------------------------------------------------------------------------

namespace {

template <class T> void SerializeLittleEndian(MetaStream& s, T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t raw[sizeof(T)];
    uint64_t bits = 0;
    if (s.IsWrite()) {
        std::memcpy(&bits, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = uint8_t(bits >> (8 * i));
        s.WriteData(raw, sizeof(T));
    } else {
        // From memory in place when the stream is there, else through the stream's read.
        const uint8_t* bytes = s.TakeBytes(sizeof(T));
        if (!bytes) [[unlikely]] {
            s.ReadData(raw, sizeof(T));
            bytes = raw;
        }
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= uint64_t(bytes[i]) << (8 * i);
        std::memcpy(&v, &bits, sizeof(T));
    }
}

} // namespace

void MetaStream::Serialize(uint8_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(int8_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(char& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(uint16_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(int16_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(uint32_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(int32_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(uint64_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(int64_t& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(float& v) {
    SerializeLittleEndian(*this, v);
}
void MetaStream::Serialize(double& v) {
    SerializeLittleEndian(*this, v);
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

// Reading a text: a u32 length, then the bytes; the text ends at the first zero byte. A stream in
// memory gives the text in place; any other reads it through a zeroed buffer of length + 1 from the
// scratch buffer (when it is free with room to spare) or the heap. A length of 0, or a read that fails,
// leaves the caller's text as it was.
template <class Assign> void ReadText(MetaStream& s, Assign&& assign) {
    uint32_t length = 0;
    s.Serialize(length);
    if (length == 0 || s.HasError())
        return;
    if (const uint8_t* bytes = s.TakeBytes(length)) {
        const void* const zero = std::memchr(bytes, 0, length);
        const size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : size_t(length);
        assign(std::string_view(reinterpret_cast<const char*>(bytes), n));
        return;
    }
    if (length > s.GetRemaining()) {
        s.SetError();
        return;
    }
    StreamTempBuffer buffer(uint64_t(length) + 1, uint64_t(length) + 2);
    if (!buffer.Data()) {
        s.SetError();
        return;
    }
    std::memset(buffer.Data(), 0, uint64_t(length) + 1);
    if (s.ReadData(buffer.Data(), length) != length)
        return;
    const char* text = reinterpret_cast<const char*>(buffer.Data());
    assign(std::string_view(text, std::strlen(text)));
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
    ReadText(*this, [&s](std::string_view text) { s.assign(text.data(), text.size()); });
}

void MetaStream::SerializeString(String& s) {
    if (IsWrite()) {
        if (!WriteText(*this, s))
            mFlags |= eStreamFlag_Error;
        return;
    }
    ReadText(*this, [&s](std::string_view text) { s = String(text); });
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
