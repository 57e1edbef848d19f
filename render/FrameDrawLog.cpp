// The draw list of a frame whose picture was asked for.
#include "render/FrameDrawLog.h"

#include "platform/graphics/FrameCaptureRequest.h"

#include <fstream>

namespace FrameDrawLog {
namespace {

// Gathers one text line per draw in a single list shared by the functions below, until WriteFrame
// saves and empties it or Clear drops it. AddDraw appends without asking IsRecording, so that
// check belongs to the caller.
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

bool IsRecording() {
    return platform::HasFrameCaptureRequest();
}

void AddDraw(int32_t effectType, const std::vector<std::string>& textures) {
    // Type 7 with the textures "a" and "" gives "effect 7: a -".
    std::string line = "effect " + std::to_string(effectType) + ":";
    for (const std::string& texture : textures)
        line += " " + (texture.empty() ? std::string("-") : texture);
    Lines().push_back(line);
}

void WriteFrame(const std::string& folder, const std::string& name) {
    std::ofstream file(folder + "/" + name + ".draws.txt", std::ios::binary | std::ios::trunc);
    for (const std::string& line : Lines())
        file << line << '\n';
    Lines().clear();
}

const std::vector<std::string>& GetLines() {
    return Lines();
}

void Clear() {
    Lines().clear();
}

} // namespace FrameDrawLog
