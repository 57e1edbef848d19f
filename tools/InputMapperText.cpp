// "cvpack imap": an input mapper (".imap") from a text list of its mappings, written by the engine's own
// serialiser. Lines: "name <mapper name>" (the target's file name when left out), then one mapping a
// line, "<code> <event> <function> [<controller>]": the input code as a whole number (decimal or 0x
// hex) or a single letter or digit (its key's code, 'A' is 65); the event "begin", "end" or a whole
// number; the script function's name (one word, "<AGENT>" allowed); the controller index the mapping
// passes on in place of the event's, -1 (the default) for none. '#' starts a comment line.
#include "app/input/InputMapper.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

// The words of a mapping line: code, event and function, and the controller when given.
constexpr size_t kMappingWords = 3;
constexpr size_t kMappingWordsWithController = 4;

// A whole number written in decimal or as 0x hex, within 32 bits.
bool ParseCode(const std::string& text, int32_t& out) {
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
        out = std::toupper(static_cast<unsigned char>(text[0]));
        return true;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10 || text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
            return false;
        out = static_cast<int32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
        return true;
    }
    return ParseInt32(text, out);
}

bool ParseEvent(const std::string& text, int32_t& out) {
    if (text == "begin") {
        out = eInputBegin;
        return true;
    }
    if (text == "end") {
        out = eInputEnd;
        return true;
    }
    return ParseInt32(text, out);
}

bool TakeLine(InputMapper& mapper, bool& named, const std::string& line, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    if (words[0] == "name") {
        if (words.size() != 2 || named) {
            reason = named ? "the name is given twice" : "expected: name <mapper name>";
            return false;
        }
        mapper.mName = words[1].c_str();
        named = true;
        return true;
    }
    if (words.size() != kMappingWords && words.size() != kMappingWordsWithController) {
        reason = "expected: <code> <event> <function> [<controller>]";
        return false;
    }
    int32_t code = 0;
    int32_t event = 0;
    int32_t controller = InputMapper::kNoControllerOverride;
    if (!ParseCode(words[0], code)) {
        reason = "not an input code: " + words[0];
        return false;
    }
    if (!ParseEvent(words[1], event)) {
        reason = "not an event (begin, end or a number): " + words[1];
        return false;
    }
    if (words.size() == kMappingWordsWithController &&
        (!ParseInt32(words[3], controller) || controller < InputMapper::kNoControllerOverride)) {
        reason = "not a controller index (-1 or more): " + words[3];
        return false;
    }
    mapper.AddEvent(code, event, String(words[2].c_str()), controller);
    return true;
}

} // namespace

int MakeInputMapperFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    InputMapper mapper;
    bool named = false;
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return TakeLine(mapper, named, line, reason);
        }))
        return ePackTool_Failed;
    if (!named)
        mapper.mName = std::filesystem::path(target).filename().string().c_str();
    if (!WriteMetaFile(source, target, &mapper, GetMetaClassDescription<InputMapper>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + " (" +
                   CountText(size_t(mapper.GetEventCount()), "mapping", "mappings") + ")\n";
    return ePackTool_Done;
}
