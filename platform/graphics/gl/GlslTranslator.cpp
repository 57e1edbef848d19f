// The translator's entry points: one token stream to one stage's GLSL source, and a vertex and pixel
// source pair matched by semantic.
#include "platform/graphics/gl/GlslTranslator.h"

#include "platform/graphics/gl/GlslEmit.h"

#include <algorithm>

namespace platform::gl {

namespace {

// Translation decodes the tokens, scans the whole program, emits each instruction and then
// assembles the text, stopping at the first step that fails. Linking works on the finished sources
// instead, line by line: it collects the varyings the vertex text declares as outputs and rewrites
// the pixel inputs that have no counterpart. Both halves therefore depend on the textual form of a
// varying declaration, one per line with this prefix, so a change to that form has to be matched
// in DeclaredVarying.
constexpr const char kVaryingPrefix[] = "cv_v_";

// A null error pointer is allowed; the constant false lets a caller report and leave in one
// statement.
bool Refuse(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// The varying a source line declares with the given qualifier ("out vec4 cv_v_color0;"), or "".
std::string DeclaredVarying(const std::string& line, const std::string& qualifier) {
    std::string rest = line;
    if (rest.rfind("centroid ", 0) == 0)
        rest = rest.substr(9);
    const std::string head = qualifier + " vec4 ";
    // The prefix test comes first, so back() is not reached for an empty line.
    if (rest.rfind(head + kVaryingPrefix, 0) != 0 || rest.back() != ';')
        return {};
    // The name keeps its prefix: "out vec4 cv_v_color0;" has 21 characters and the head 9, so 21 -
    // 1 - 9 = 11 are taken, "cv_v_color0".
    return rest.substr(head.size(), rest.size() - 1 - head.size());
}

} // namespace

bool TranslateShader(const void* byteCode, size_t byteSize, TranslatedShader* out, std::string* error) {
    if (!out)
        return Refuse(error, "no shader to fill");
    ShaderProgram program;
    if (!DecodeShaderTokens(byteCode, byteSize, &program, error))
        return false;
    GlslShader shader;
    if (!GlslScan(program, &shader, error))
        return false;
    std::string body;
    for (const ShaderInstruction& in : program.mInstructions)
        if (!GlslInstruction(shader, in, body, error))
            return false;
    // The prologue comes last: it writes only the helpers the instructions asked for.
    out->mStage = program.mStage;
    out->mVersionMajor = program.mMajor;
    out->mVersionMinor = program.mMinor;
    out->mSource = GlslPrologue(shader) + body + GlslEpilogue(shader);
    // Cleared first so that a reused output keeps no attributes of an earlier shader; a pixel
    // shader ends with an empty list.
    out->mAttributes.clear();
    if (shader.mbVertex)
        for (const GlslVarying& v : shader.mInputs)
            out->mAttributes.push_back({uint8_t(v.mUsage), uint8_t(v.mUsageIndex), v.mNumber});
    out->mSamplerMask = 0;
    for (uint32_t n = 0; n < kShaderSamplerCount; ++n) {
        out->mSamplerTypes[n] = shader.mSamplerTypes[n];
        // Samplers 0 and 3 in use give 1 | 8 = 9.
        if (shader.mSamplerTypes[n])
            out->mSamplerMask |= 1u << n;
    }
    return true;
}

// Both shaders are only read, so one translated shader can be paired with several partners.
bool LinkShaderPair(const TranslatedShader& vertex, const TranslatedShader& pixel, std::string* vertexSource,
                    std::string* pixelSource, std::string* error) {
    if (vertex.mStage != ShaderStage::Vertex || pixel.mStage != ShaderStage::Pixel)
        return Refuse(error, "a pair is a vertex shader and a pixel shader");
    if (!vertexSource || !pixelSource)
        return Refuse(error, "nowhere to put the sources");
    std::vector<std::string> written;
    size_t start = 0;
    const std::string& vs = vertex.mSource;
    while (start < vs.size()) {
        size_t end = vs.find('\n', start);
        if (end == std::string::npos)
            end = vs.size();
        const std::string name = DeclaredVarying(vs.substr(start, end - start), "out");
        if (!name.empty())
            written.push_back(name);
        start = end + 1;
    }
    // A pixel input the vertex shader does not write becomes a constant of its unwritten value.
    std::string linked;
    const std::string& ps = pixel.mSource;
    start = 0;
    while (start < ps.size()) {
        size_t end = ps.find('\n', start);
        if (end == std::string::npos)
            end = ps.size();
        const std::string line = ps.substr(start, end - start);
        const std::string name = DeclaredVarying(line, "in");
        bool replaced = false;
        if (!name.empty() && std::find(written.begin(), written.end(), name) == written.end()) {
            // The default depends on usage and index, which the text holds only as a name, so up
            // to 14 * 16 = 224 pairs are tried until one produces it. If none does, the line stays
            // as it was.
            for (uint32_t usage = 0; usage < eShaderUsageCount && !replaced; ++usage)
                for (uint32_t index = 0; index <= kMaxUsageIndex && !replaced; ++index)
                    if (GlslVaryingName(usage, index) == name) {
                        // The constant keeps the input's name, so the code that reads it needs no
                        // change.
                        linked += "const vec4 " + name + " = " + GlslVaryingDefault(usage, index) + ";\n";
                        replaced = true;
                    }
        }
        // The newline is added only where the source had one, so kept lines are reproduced
        // exactly.
        if (!replaced)
            linked += line + (end < ps.size() ? "\n" : "");
        start = end + 1;
    }
    *vertexSource = vertex.mSource;
    *pixelSource = std::move(linked);
    return true;
}

} // namespace platform::gl
