// cvfx's command line: a description file and its shader sources in, one effect binary file out; or a
// list of such pairs, built in one process.
#include "tools/EffectBuilder.h"

#include "foundation/String.h"
#include "platform/WholeFile.h"
#include "render/effects/C3EffectBinary.h"
#include "tools/PackToolFiles.h"
#include "tools/ToolBatch.h"

namespace {

enum EffectToolExit : int { eEffectTool_Done = 0, eEffectTool_Failed = 1, eEffectTool_BadUsage = 2 };

// Descriptions and sources are small text files.
constexpr size_t kMaxSourceBytes = 1u << 20;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadText(const std::string& path, std::string& text) {
    return platform::ReadWholeFile(path, kMaxSourceBytes, text) == platform::ReadWholeFileResult::eRead;
}

constexpr const char* kUsage = "usage: cvfx <description> <output file>, or cvfx --batch <list>\n";

// One description built into its binary; leaveSame: a binary file already holding the bytes is left as
// it is (a batch's files keep their times unless they change).
int BuildEffectFile(const std::vector<std::string>& args, bool leaveSame, std::string& error) {
    if (args.size() != 2 || args[0] == "--batch") {
        error = kUsage;
        return eEffectTool_BadUsage;
    }
    std::string description;
    if (!ReadText(args[0], description)) {
        error = "cannot read " + args[0] + "\n";
        return eEffectTool_Failed;
    }
    const std::string folder = FolderOf(args[0]);
    // A description names only files beside it.
    const EffectSourceReader reader = [&folder](const std::string& name, std::string& text) {
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
            return false;
        return ReadText(folder + name, text);
    };
    C3EffectBinary binary;
    if (!BuildEffectBinary(description, reader, binary, error)) {
        error = args[0] + ": " + error + "\n";
        return eEffectTool_Failed;
    }
    const std::string expected = EffectBinaryFileName(binary);
    String given(FileNameOf(args[1]));
    String wanted(expected);
    if (given.ToLower() != wanted.ToLower()) {
        error = args[1] + ": the engine looks for this effect as " + expected + "\n";
        return eEffectTool_Failed;
    }
    const std::vector<uint8_t> bytes = WriteEffectBinaryBytes(binary);
    const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (bytes.empty() ||
        (!(leaveSame && FileHoldsBytes(args[1], written)) && !platform::ReplaceWholeFile(args[1], written))) {
        error = "cannot write " + args[1] + "\n";
        return eEffectTool_Failed;
    }
    return eEffectTool_Done;
}

} // namespace

int RunEffectTool(const std::vector<std::string>& args, std::string& error) {
    if (args.size() == 2 && args[0] == "--batch") {
        const ToolBatchCommand command = [](const std::vector<std::string>& words, std::string& reason) {
            return BuildEffectFile(words, true, reason);
        };
        return RunToolBatch(args[1], command, eEffectTool_Failed, error);
    }
    return BuildEffectFile(args, false, error);
}
