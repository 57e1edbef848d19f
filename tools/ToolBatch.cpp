// Batch lists of the command-line tools: each line's words handed to the tool's command, in order.
#include "tools/ToolBatch.h"

#include "platform/WholeFile.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

// Far above any game's list of files, and a bound on what a damaged path can make us read.
constexpr size_t kMaxBatchListBytes = size_t(1) << 24;

bool ReadList(const std::string& list, std::string& text, std::string& error) {
    switch (platform::ReadWholeFile(list, kMaxBatchListBytes, text)) {
    case platform::ReadWholeFileResult::eRead:
        return true;
    case platform::ReadWholeFileResult::eMissing:
        error = "no such file: " + list + "\n";
        return false;
    case platform::ReadWholeFileResult::eTooLarge:
        error = "the list " + list + " is larger than " + std::to_string(kMaxBatchListBytes) + " bytes\n";
        return false;
    case platform::ReadWholeFileResult::eFailed:
        break;
    }
    error = "cannot read " + list + "\n";
    return false;
}

} // namespace

int RunToolBatch(const std::string& list, const ToolBatchCommand& command, int failed, std::string& error) {
    std::string text;
    if (!ReadList(list, text, error))
        return failed;
    int code = 0;
    PackToolOutput output;
    const bool done =
        ForEachDescriptionLine(list, text, output, [&](const std::string& line, std::string& reason) {
            std::vector<std::string> words;
            if (!QuotedWords(line, words)) {
                code = failed;
                reason = "a quote left open";
                return false;
            }
            code = command(words, reason);
            while (!reason.empty() && reason.back() == '\n')
                reason.pop_back();
            return code == 0;
        });
    if (!done)
        error = output.mErr;
    return done ? 0 : code;
}
