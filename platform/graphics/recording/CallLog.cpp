// Call log: call names and the text form of a record.
#include "platform/graphics/recording/CallLog.h"

#include "platform/graphics/GraphicsFormatInfo.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

// Turns recorded calls into readable lines and classifies calls by their result. The table is
// expanded from the same list as the GraphicsCall enum, so a call's value is the index of its row.
// A record's line is put together from its target, call name, arguments, result and returned
// object, and the log's text is those lines in recorded order. Byte arguments are reduced to their
// size, so the text cannot stand in for the records themselves.
struct CallInfo {
    const char* mpName;
    bool mbCount;
};

const CallInfo kCalls[] = {
#define CV_GRAPHICS_CALL_INFO(name, isCount) {#name, isCount},
    CV_GRAPHICS_CALLS(CV_GRAPHICS_CALL_INFO)
#undef CV_GRAPHICS_CALL_INFO
};

// Null for a code without a name here, which makes the caller print the number instead.
const char* ResultName(int32_t result) {
    switch (result) {
    case D3D_OK:
        return "OK";
    case D3DERR_NOTFOUND:
        return "NOTFOUND";
    case D3DERR_DEVICELOST:
        return "DEVICELOST";
    case D3DERR_DEVICENOTRESET:
        return "DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE:
        return "NOTAVAILABLE";
    case D3DERR_INVALIDCALL:
        return "INVALIDCALL";
    case D3DERR_OUTOFVIDEOMEMORY:
        return "OUTOFVIDEOMEMORY";
    case D3DERR_DRIVERINTERNALERROR:
        return "DRIVERINTERNALERROR";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    default:
        return nullptr;
    }
}

// UTF-16 little-endian bytes to UTF-8; unpaired surrogates become U+FFFD.
std::string TextOf(const std::string& bytes) {
    std::string out;
    // An odd last byte is dropped by the division.
    const size_t units = bytes.size() / 2;
    const auto unit = [&](size_t i) {
        // The uint8_t casts matter where char is signed: a byte above 0x7F would otherwise be
        // sign-extended and set the upper bits of the unit.
        return uint32_t(uint8_t(bytes[2 * i])) | uint32_t(uint8_t(bytes[2 * i + 1])) << 8;
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = unit(i);
        // A high surrogate counts only with a low one after it, and ++i then consumes both units.
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bounds test comes before
        // the look ahead, so a high surrogate in the last unit becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out += char(0xE0 | c >> 12);
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string FormatArg(const CallArg& arg) {
    char buffer[64];
    switch (arg.mKind) {
    case CallArg::eUnsigned:
        std::snprintf(buffer, sizeof buffer, "%u", arg.mValue);
        return buffer;
    case CallArg::eSigned:
        // The same 32 bits read as signed, so 0xFFFFFFFF prints as -1.
        std::snprintf(buffer, sizeof buffer, "%d", int32_t(arg.mValue));
        return buffer;
    case CallArg::eHex:
        std::snprintf(buffer, sizeof buffer, "0x%X", arg.mValue);
        return buffer;
    case CallArg::eFloat: {
        float f;
        // The value holds the float's bits, so they are copied rather than converted: 0x3F800000
        // prints as 1. %g keeps six significant digits, so arguments that differ slightly can
        // print alike.
        std::memcpy(&f, &arg.mValue, sizeof f);
        std::snprintf(buffer, sizeof buffer, "%g", double(f));
        return buffer;
    }
    case CallArg::eFormat: {
        char number[16];
        // The returned string is built before number goes out of scope, so a name written into
        // that buffer survives.
        return GetGraphicsFormatName(arg.mValue, number);
    }
    case CallArg::eBool:
        return arg.mValue ? "true" : "false";
    case CallArg::eObject:
        if (arg.mValue == 0)
            return "null";
        std::snprintf(buffer, sizeof buffer, "#%u", arg.mValue);
        return buffer;
    case CallArg::eWindow:
        if (arg.mValue == 0)
            return "null";
        std::snprintf(buffer, sizeof buffer, "window%u", arg.mValue);
        return buffer;
    case CallArg::eBytes:
        std::snprintf(buffer, sizeof buffer, "<%zu bytes>", arg.mBytes.size());
        return buffer;
    case CallArg::eText: {
        // Appended in order: g++ 12 at -O3 reports a prepended literal as an overlapping copy.
        std::string quoted(1, '"');
        quoted += TextOf(arg.mBytes);
        quoted += '"';
        return quoted;
    }
    }
    // Reached only by a kind outside the enum, since each named kind returns above.
    return "?";
}

} // namespace

const char* GetGraphicsCallName(GraphicsCall call) {
    // The check covers a number cast to the enum that has no row in the table.
    const size_t index = size_t(call);
    return index < std::size(kCalls) ? kCalls[index].mpName : "?";
}

bool IsCountResult(GraphicsCall call) {
    const size_t index = size_t(call);
    return index < std::size(kCalls) && kCalls[index].mbCount;
}

// CreateSystem falls to the default and does not count as a creation. The call list carries no
// flag for this, so a new creating call has to be added here by hand.
bool IsCreationCall(GraphicsCall call) {
    switch (call) {
    case GraphicsCall::CreateDevice:
    case GraphicsCall::CreateTexture:
    case GraphicsCall::CreateRenderTarget:
    case GraphicsCall::CreateDepthStencilSurface:
    case GraphicsCall::CreateOffscreenPlainSurface:
    case GraphicsCall::CreateVertexBuffer:
    case GraphicsCall::CreateIndexBuffer:
    case GraphicsCall::CreateVertexDeclaration:
    case GraphicsCall::CreateVertexShader:
    case GraphicsCall::CreatePixelShader:
        return true;
    default:
        return false;
    }
}

std::string CallRecord::Format() const {
    std::string text;
    char buffer[32];
    if (mTarget != 0) {
        std::snprintf(buffer, sizeof buffer, "#%u ", mTarget);
        text += buffer;
    }
    text += GetGraphicsCallName(mCall);
    text += '(';
    for (size_t i = 0; i < mArgs.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += FormatArg(mArgs[i]);
    }
    text += ") = ";
    // Counts must not go through ResultName: D3D_OK is 0, so a Release that returns 0 would read
    // "OK" instead of "0".
    const char* name = IsCountResult(mCall) ? nullptr : ResultName(mResult);
    if (name)
        text += name;
    else if (IsCountResult(mCall))
        text += std::to_string(mResult);
    else {
        // A result without a name keeps its full code as eight hex digits, for example 0x80004005.
        std::snprintf(buffer, sizeof buffer, "0x%08X", uint32_t(mResult));
        text += buffer;
    }
    if (mReturned != 0) {
        std::snprintf(buffer, sizeof buffer, " -> #%u", mReturned);
        text += buffer;
    }
    return text;
}

// The records are copied, so the result stays usable after the log is cleared or grows.
std::vector<CallRecord> CallLog::Filter(GraphicsCall call) const {
    std::vector<CallRecord> out;
    for (const CallRecord& r : mRecords)
        if (r.mCall == call)
            out.push_back(r);
    return out;
}

// The last line ends with a newline too, and an empty log gives an empty string.
std::string CallLog::Format() const {
    std::string text;
    for (const CallRecord& r : mRecords) {
        text += r.Format();
        text += '\n';
    }
    return text;
}

} // namespace platform
