// cvpack's prop command: a property set written as text, one key a line, made into the engine's own
// ".prop" file through the property set's own serialisation, so what it makes is what the engine reads.
#include "tools/PackTool.h"

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tools/PackToolFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

bool ParseInt(const std::string& text, int32_t& out) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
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
    if (errno != 0 || *end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// One line "<type> <key> = <value>" into the set; false with the reason.
bool AddLine(const std::string& line, PropertySet& set, std::string& reason) {
    const size_t space = line.find_first_of(" \t");
    const size_t equals = line.find('=');
    if (space == std::string::npos || equals == std::string::npos || equals < space) {
        reason = "not \"<type> <key> = <value>\"";
        return false;
    }
    const std::string type = line.substr(0, space);
    const std::string key = Trimmed(line.substr(space, equals - space));
    const std::string value = Trimmed(line.substr(equals + 1));
    if (key.empty()) {
        reason = "no key";
        return false;
    }
    const Symbol name(String(key.c_str()));
    if (set.ExistKey(name, false)) {
        reason = "the key \"" + key + "\" is given twice";
        return false;
    }
    if (type == "string")
        return set.SetKeyValue(name, String(value.c_str()));
    if (type == "bool") {
        if (value != "true" && value != "false") {
            reason = "not true or false: " + value;
            return false;
        }
        return set.SetKeyValue(name, value == "true");
    }
    if (type == "int") {
        int32_t number = 0;
        if (!ParseInt(value, number)) {
            reason = "not a 32-bit whole number: " + value;
            return false;
        }
        return set.SetKeyValue(name, number);
    }
    if (type == "float") {
        float number = 0.0f;
        if (!ParseFloat(value, number)) {
            reason = "not a finite number: " + value;
            return false;
        }
        return set.SetKeyValue(name, number);
    }
    reason = "unknown type \"" + type + "\" (string, bool, int or float)";
    return false;
}

} // namespace

int MakePropertyFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterMetaClassDescriptions();
    PropertySet set;
    size_t lineNumber = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::string reason;
        if (!AddLine(line, set, reason)) {
            output.mErr += source + ":" + std::to_string(lineNumber) + ": " +
                           (reason.empty() ? "the value cannot be stored" : reason) + "\n";
            return ePackTool_Failed;
        }
    }
    MetaStreamMemoryFile bytes(target);
    MetaStream stream;
    bool written = stream.OpenFromFile(&bytes, MetaStream::eMetaStream_Write) &&
                   PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>());
    written = stream.Close() && written;
    if (!written) {
        output.mErr += "cannot make the property set of " + source + "\n";
        return ePackTool_Failed;
    }
    const std::vector<uint8_t>& data = bytes.Bytes();
    if (!WriteWholeFile(target, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                        output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
