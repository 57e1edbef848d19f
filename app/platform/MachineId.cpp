// The machine identifier from the firmware's serial numbers.
#include "app/platform/MachineId.h"

#include "foundation/CRC32.h"
#include "foundation/String.h"
#include "platform/MachineInfo.h"

#include <string>

namespace {
// Turns firmware serials into a decimal identifier. Each serial is converted from UTF-8 to
// UTF-16LE bytes, and one running CRC takes in the board's serials, then the system's. No
// separator or length goes in between, so the identifier depends on just the bytes and their
// order; changing the conversion or the order changes it.
const char* const kBoardSerialFile = "board_serial";
const char* const kSystemSerialFile = "product_serial";

void AppendUnit(std::string& out, uint32_t unit) {
    // Shifts put the low byte first whatever the host's byte order.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// UTF-8 to UTF-16LE bytes; a byte that does not start a valid sequence stands for itself (Latin-1).
std::string ToUtf16LittleEndian(const String& text) {
    // The smallest code point each length may carry: shorter forms are not text.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    constexpr uint32_t kLastCodePoint = 0x10FFFF;
    std::string out;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        const int length = SequenceLength(lead);
        // Checked before the loop, so a sequence cut off by the end of the text is never read past
        // it.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= size;
        // The mask keeps the lead's payload bits: 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = bytes[i + static_cast<size_t>(k)];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < kMinimum[length] || code > kLastCodePoint || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Consumes the lead alone; the bytes after it are then judged afresh.
            AppendUnit(out, lead);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            code -= 0x10000;
            AppendUnit(out, 0xD800 + (code >> 10));
            AppendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUnit(out, code);
        }
        i += static_cast<size_t>(length);
    }
    return out;
}

uint32_t ContinueOver(uint32_t crc, const std::vector<String>& serials) {
    for (const String& serial : serials) {
        const std::string units = ToUtf16LittleEndian(serial);
        crc = CRC32(crc, units.data(), units.size());
    }
    return crc;
}
} // namespace

String ComputeMachineId(const std::vector<String>& boardSerials, const std::vector<String>& systemSerials) {
    // With both lists empty the starting 0 comes through unchanged.
    return String(ContinueOver(ContinueOver(0, boardSerials), systemSerials));
}

String ReadMachineId(const String& dmiFolder) {
    std::vector<String> board;
    std::vector<String> system;
    std::string value;
    // The buffer serves both reads, and is used only after a successful one, so a failed second
    // read cannot add the board's serial again.
    if (platform::ReadDmiValue(dmiFolder.StdString(), kBoardSerialFile, value))
        board.emplace_back(value);
    if (platform::ReadDmiValue(dmiFolder.StdString(), kSystemSerialFile, value))
        system.emplace_back(value);
    return ComputeMachineId(board, system);
}
