// Percent-encoding of one address segment.
#include "net/HttpUrlEncoding.h"

namespace {

// Copies unreserved bytes as they are and writes each other byte as a percent sign and two digits
// from this table.
const char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kHighNibbleShift = 4;
constexpr unsigned kNibbleMask = 0x0f;

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

String HttpPercentEncode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        if (IsUnreserved(c)) {
            encoded += c;
            continue;
        }
        // Without the cast a signed char above 127 would index outside the table; byte 0xE9 gives
        // digits 14 and 9, "%E9".
        const unsigned byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kUpperHexDigits[byte >> kHighNibbleShift];
        encoded += kUpperHexDigits[byte & kNibbleMask];
    }
    return String(encoded);
}
