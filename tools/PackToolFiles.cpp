// Helpers shared by cvpack's commands.
#include "tools/PackToolFiles.h"

#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "platform/FileSystem.h"
#include "platform/WholeFile.h"
#include "tools/PackTool.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// Far above any script, and within what the engine's loader can size.
constexpr size_t kMaxScriptBytes = size_t(1) << 28;
} // namespace

bool ReadScriptFile(const std::string& path, std::string& bytes, PackToolOutput& output) {
    // Each failure but a plain read error has its own message. eFailed leaves the switch for the
    // shared one at the end, which adds the platform's error text.
    switch (platform::ReadWholeFile(path, kMaxScriptBytes, bytes)) {
    case platform::ReadWholeFileResult::eRead:
        return true;
    case platform::ReadWholeFileResult::eMissing:
        output.mErr += "no such file: " + path + "\n";
        return false;
    case platform::ReadWholeFileResult::eTooLarge:
        output.mErr +=
            "the script " + path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes\n";
        return false;
    case platform::ReadWholeFileResult::eFailed:
        break;
    }
    output.mErr += "cannot read " + path + ": " + platform::LastErrorText() + "\n";
    return false;
}

bool FileHoldsBytes(const std::string& path, std::string_view bytes) {
    std::string held;
    // The wanted size doubles as the read limit, so a longer file is turned down by the read and a
    // shorter one by the comparison.
    return platform::ReadWholeFile(path, bytes.size(), held) == platform::ReadWholeFileResult::eRead &&
           held == bytes;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, PackToolOutput& output) {
    // The comparison has to come before the open, because opening for writing empties the file.
    if (output.mbLeaveSameFiles && FileHoldsBytes(path, bytes))
        return true;
    platform::File file;
    const int64_t size = static_cast<int64_t>(bytes.size());
    // A short write or a failed close counts as failure too, and the chain stops at the first step
    // that fails.
    if (file.Open(path, platform::FileOpenMode::Write) && file.Write(bytes.data(), size) == size &&
        file.Close())
        return true;
    output.mErr += "cannot write " + path + ": " + platform::LastErrorText() + "\n";
    return false;
}

std::string CountText(size_t count, const char* one, const char* many) {
    // Zero takes the plural, as in "0 entries".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

bool WriteMetaFile(const std::string& source, const std::string& target, void* object,
                   MetaClassDescription* description, PackToolOutput& output) {
    // The stream is built in memory first, so a failed serialise leaves the target on disk
    // untouched.
    MetaStreamMemoryFile bytes(target);
    MetaStream stream;
    bool written = stream.OpenFromFile(&bytes, MetaStream::eMetaStream_Write) &&
                   PerformMetaSerialize(stream, object, description);
    // Close stands left of the && so that it runs even when opening or serialising failed. The
    // bytes are taken only after it.
    written = stream.Close() && written;
    if (!written) {
        output.mErr += "cannot make " + target + " from " + source + "\n";
        return false;
    }
    const std::vector<uint8_t>& data = bytes.Bytes();
    return WriteWholeFile(target, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                          output);
}

std::string TrimmedText(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    // A non-blank was found above, so the second search cannot fail. For " a b " begin is 1 and
    // the last non-blank 3, giving length 3.
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

bool ParseInt32(const std::string& text, int32_t& out) {
    // Without this, strtoll would stop at once on the terminator and empty text would pass as 0.
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // "12x" stops at the x, 3000000000 fits a long long but fails the range test, and errno
    // catches what overflows even that. On failure `out` keeps its value.
    if (errno != 0 || *end != '\0' || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan" without an error, so they are refused here; "1e39" overflows
    // a float and sets errno.
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ParseFloats(const std::string& text, float* out, size_t count) {
    const std::vector<std::string> words = LineWords(text);
    // Checked before anything is stored, so `out` is never overrun. A bad word later on leaves the
    // earlier numbers written: "1 2 x" sets the first two.
    if (words.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(words[i], out[i]))
            return false;
    return true;
}

std::vector<std::string> LineWords(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        const size_t begin = text.find_first_not_of(" \t", at);
        if (begin == std::string::npos)
            return words;
        // npos is the largest size_t, so min turns "no blank follows" into the end of the text.
        const size_t end = std::min(text.find_first_of(" \t", begin), text.size());
        words.push_back(text.substr(begin, end - begin));
        at = end;
    }
}

// Words are appended to what the caller's list already holds, and those found before an open quote
// stay there on failure.
bool QuotedWords(const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // A quote counts only at the start of a word: "" gives an empty word, while ab"c d" splits
        // into ab"c and d".
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t end = line.find_first_of(" \t", i);
        words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? line.size() : end;
    }
    return true;
}

bool ForEachDescriptionLine(const std::string& source, const std::string& text, PackToolOutput& output,
                            const std::function<bool(const std::string& line, std::string& reason)>& take) {
    size_t lineNumber = 0;
    size_t at = 0;
    // With at equal to the size, the last pass sees an empty line and skips it; at then becomes
    // size + 1, which ends the loop.
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = TrimmedText(text.substr(at, end - at));
        at = end + 1;
        // Counted before the skip, so blank and comment lines keep the reported number in step
        // with the source.
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::string reason;
        // `take` never sees an empty line, so AddPhonemeTableLine can read its first word
        // unchecked. The reason may stay empty, as when AddPropertyLine just returns a failed
        // SetKeyValue; the general text then stands in.
        if (!take(line, reason)) {
            output.mErr += source + ":" + std::to_string(lineNumber) + ": " +
                           (reason.empty() ? "the value cannot be stored" : reason) + "\n";
            return false;
        }
    }
    return true;
}
