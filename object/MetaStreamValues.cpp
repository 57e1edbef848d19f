// MetaStream values: integers, floats, bools, strings and symbols in both directions, little-endian.
#include <cstring>
#include <type_traits>

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaStream.h"

// ---- typed values --------------------------------------------------------------------------------------

namespace {

template <class T>
void SerializeLittleEndian(MetaStream& s, T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t raw[sizeof(T)];
    uint64_t bits = 0;
    if (s.IsWrite()) {
        std::memcpy(&bits, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = uint8_t(bits >> (8 * i));
        s.WriteData(raw, sizeof(T));
    } else {
        s.ReadData(raw, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= uint64_t(raw[i]) << (8 * i);
        std::memcpy(&v, &bits, sizeof(T));
    }
}

} // namespace

void MetaStream::Serialize(uint8_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(int8_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(char& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(uint16_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(int16_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(uint32_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(int32_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(uint64_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(int64_t& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(float& v) { SerializeLittleEndian(*this, v); }
void MetaStream::Serialize(double& v) { SerializeLittleEndian(*this, v); }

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

void MetaStream::SerializeStdString(std::string& s) {
    if (IsWrite()) {
        if (s.size() > 0xFFFFFFFFull) {
            mFlags |= eStreamFlag_Error;
            return;
        }
        uint32_t length = uint32_t(s.size());
        Serialize(length);
        WriteData(s.data(), s.size());
        return;
    }
    uint32_t length = 0;
    Serialize(length);
    if (length == 0 || HasError())
        return;
    if (length > GetRemaining()) {
        mFlags |= eStreamFlag_Error;
        return;
    }
    std::string text(length, '\0');
    if (ReadData(text.data(), length) != length)
        return;
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    s = std::move(text);
}

void MetaStream::SerializeString(String& s) {
    if (IsWrite()) {
        if (s.size() > 0xFFFFFFFFull) {
            mFlags |= eStreamFlag_Error;
            return;
        }
        uint32_t length = uint32_t(s.size());
        Serialize(length);
        WriteData(s.data(), s.size());
        return;
    }
    uint32_t length = 0;
    Serialize(length);
    if (length == 0 || HasError())
        return;
    if (length > GetRemaining()) {
        mFlags |= eStreamFlag_Error;
        return;
    }
    // Read into a fresh String: a failed read leaves the caller's text as it was.
    String text(length, '\0');
    if (ReadData(text.data(), length) != length)
        return;
    const size_t zero = text.find('\0');
    if (zero != String::npos)
        text.resize(zero);
    s = std::move(text);
}

void MetaStream::SerializeSymbol(Symbol& symbol) { SerializeSymbolValue(symbol.mCrc64); }

void MetaStream::SerializeSymbolValue(uint64_t& crc64) {
    Serialize(crc64);
    if (IsWrite() || HasDebugStrings()) {
        std::string debug;
        SerializeStdString(debug);
    }
}

