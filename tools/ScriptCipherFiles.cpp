// cvpack's encipher and decipher commands: a script and its ".lenc" form, through the script loader's
// own cipher.
#include "tools/PackTool.h"

#include "foundation/String.h"
#include "script/ScriptFileCipher.h"
#include "tools/PackToolFiles.h"

namespace {

// Reads a whole script into memory, runs the cipher over it in place and writes the result. The
// cipher gets only a pointer and a size, so the length stays as it was. Without a target, the
// source's name with the other extension is used.
int TransformScriptFile(const std::string& source, const std::string& target, const char* targetExtension,
                        void (*transform)(uint8_t*, size_t), PackToolOutput& output) {
    std::string bytes;
    if (!ReadScriptFile(source, bytes, output))
        return ePackTool_Failed;
    transform(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    const std::string written =
        target.empty() ? String(source).SetExtension(targetExtension).StdString() : target;
    if (!WriteWholeFile(written, bytes, output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + written + "\n";
    return ePackTool_Done;
}

} // namespace

// Only the extension and the cipher's direction differ from DecipherScriptFile.
int EncipherScriptFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    return TransformScriptFile(source, target, kScriptEncipheredExtension, &EncipherScriptBytes, output);
}

int DecipherScriptFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    return TransformScriptFile(source, target, kScriptExtension, &DecipherScriptBytes, output);
}
