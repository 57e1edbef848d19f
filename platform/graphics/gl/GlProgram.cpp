// Linking translated shader pairs into GL programs, with the alpha test in the pixel stage.
#include "platform/graphics/gl/GlProgram.h"

#include <regex>

#include "platform/graphics/gl/GlslTranslator.h"

namespace platform::gl {
namespace {

const char kAlphaTestMain[] = R"(
uniform vec2 cv_alpha_test;
void main() {
    cv_main();
    float a = @.a;
    float r = cv_alpha_test.y;
    bool pass;
    switch (int(cv_alpha_test.x)) {
    case 1: pass = false; break;
    case 2: pass = a < r; break;
    case 3: pass = a == r; break;
    case 4: pass = a <= r; break;
    case 5: pass = a > r; break;
    case 6: pass = a != r; break;
    case 7: pass = a >= r; break;
    default: pass = true; break;
    }
    if (!pass)
        discard;
}
)";

GLuint Compile(GLenum stage, const std::string& source, std::string* error) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "pixel") +
             " stage does not compile: " + log.c_str();
    glDeleteShader(shader);
    return 0;
}

uint32_t ActiveArraySize(GLuint program, const char* firstElement) {
    const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, firstElement);
    if (index == GL_INVALID_INDEX)
        return 0;
    const GLenum property = GL_ARRAY_SIZE;
    GLint size = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &size);
    return size > 0 ? uint32_t(size) : 0;
}

} // namespace

GlProgram::~GlProgram() {
    if (mProgram)
        glDeleteProgram(mProgram);
}

std::string AddAlphaTest(const std::string& pixelSource) {
    static const std::regex output(R"(layout\s*\(\s*location\s*=\s*0\s*\)\s*out\s+vec4\s+(\w+)\s*;)");
    static const std::regex main(R"(void\s+main\s*\(\s*(void)?\s*\))");
    std::smatch found;
    if (!std::regex_search(pixelSource, found, output) || !std::regex_search(pixelSource, main))
        return pixelSource;
    std::string wrapped =
        std::regex_replace(pixelSource, main, "void cv_main()", std::regex_constants::format_first_only);
    std::string tail = kAlphaTestMain;
    tail.replace(tail.find('@'), 1, found[1].str());
    return wrapped + tail;
}

std::unique_ptr<GlProgram> LinkGlProgram(const TranslatedShader& vertex, const TranslatedShader& pixel,
                                         std::string* error) {
    std::string vertexSource, pixelSource;
    if (!LinkShaderPair(vertex, pixel, &vertexSource, &pixelSource, error))
        return nullptr;
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs)
        return nullptr;
    const GLuint ps = Compile(GL_FRAGMENT_SHADER, AddAlphaTest(pixelSource), error);
    if (!ps) {
        glDeleteShader(vs);
        return nullptr;
    }
    auto program = std::make_unique<GlProgram>();
    program->mProgram = glCreateProgram();
    glAttachShader(program->mProgram, vs);
    glAttachShader(program->mProgram, ps);
    glLinkProgram(program->mProgram);
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint ok = GL_FALSE;
    glGetProgramiv(program->mProgram, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program->mProgram, GL_INFO_LOG_LENGTH, &length);
        std::string log(size_t(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program->mProgram, GLsizei(log.size()), nullptr, log.data());
        *error = std::string("the stages do not link: ") + log.c_str();
        return nullptr;
    }
    const GLuint p = program->mProgram;
    program->mVertexConstants = glGetUniformLocation(p, "cv_vc");
    program->mPixelConstants = glGetUniformLocation(p, "cv_pc");
    program->mVertexConstantCount = ActiveArraySize(p, "cv_vc[0]");
    program->mPixelConstantCount = ActiveArraySize(p, "cv_pc[0]");
    program->mPosFixup = glGetUniformLocation(p, "cv_pos_fixup");
    program->mAlphaTest = glGetUniformLocation(p, "cv_alpha_test");
    return program;
}

} // namespace platform::gl
