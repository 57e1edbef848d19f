// Linking translated shader pairs into GL programs, with the alpha test in the pixel stage.
#include "platform/graphics/gl/GlProgram.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/gl/GlslTranslator.h"

namespace platform::gl {
namespace {

// Builds a GL program from a translated vertex and pixel shader pair, adding an alpha test to the
// pixel stage as text. The two sources are first matched to each other, then the pixel source is
// searched for its colour output and its main, and this block is appended with the output's name
// in place of the @ mark. Both stages are then compiled and linked, and the uniform locations are
// looked up once for later draws. A failure at any step yields null with a reason, and GL names
// made up to then are released.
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

// Returns a shader name the caller must delete, or 0 after writing the stage and GL's log to
// *error. The failed shader is deleted here, so callers have nothing to release on 0.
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
    // At least one byte, so that log.data() has room for a terminator even when GL reports no log;
    // the message is later taken through c_str(), which stops at that terminator.
    std::string log(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "pixel") +
             " stage does not compile: " + log.c_str();
    glDeleteShader(shader);
    return 0;
}

// Asks the linked program, not the source, how many elements of a uniform array are active; 0
// means the array is not active at all. It must run after a successful link, and the name has to
// be that of the element at index 0.
uint32_t ActiveArraySize(GLuint program, const char* firstElement) {
    const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, firstElement);
    if (index == GL_INVALID_INDEX)
        return 0;
    const GLenum property = GL_ARRAY_SIZE;
    GLint size = 0;
    glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &size);
    return size > 0 ? uint32_t(size) : 0;
}

// A pixel source is scanned for two declarations with a small pattern of tokens and white space:
// spaces as GLSL writes them (space, tab, line breaks, vertical tab, form feed), a name of letters,
// digits and underscores.
struct Step {
    // kMaybeText and kSpaces may match nothing and still succeed; kText, kSomeSpace and kName fail
    // the whole match when they find nothing.
    enum Kind { kText, kMaybeText, kSpaces, kSomeSpace, kName } mKind;
    const char* mText = "";
};
using Pattern = std::vector<Step>;

// A half-open range of the searched text: mEnd is the position just after the last matched
// character, so mEnd - mBegin is its length.
struct Found {
    size_t mBegin = 0, mEnd = 0;
    std::string mName; // what the pattern's name step matched
};

bool IsGlslSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every step takes as much as it can: in these patterns what follows a run of spaces or a name never
// starts with a space or a name character, so taking less never matches where taking all failed.
std::optional<Found> MatchAt(const std::string& text, size_t at, const Pattern& pattern) {
    Found found;
    found.mBegin = at;
    for (const Step& step : pattern) {
        const size_t start = at;
        switch (step.mKind) {
        case Step::kText:
        case Step::kMaybeText: {
            const std::string_view wanted(step.mText);
            // compare stops at the end of the text, so a word cut off there simply does not match.
            // The position never passes text.size(), which compare would answer with an exception.
            if (text.compare(at, wanted.size(), wanted) == 0)
                at += wanted.size();
            else if (step.mKind == Step::kText)
                return std::nullopt;
            break;
        }
        case Step::kSpaces:
        case Step::kSomeSpace:
            while (at < text.size() && IsGlslSpace(text[at]))
                ++at;
            if (step.mKind == Step::kSomeSpace && at == start)
                return std::nullopt;
            break;
        case Step::kName:
            while (at < text.size() && IsNameCharacter(text[at]))
                ++at;
            if (at == start)
                return std::nullopt;
            found.mName = text.substr(start, at - start);
            break;
        }
    }
    found.mEnd = at;
    return found;
}

// Tries each start position in turn, so the leftmost match wins.
std::optional<Found> Search(const std::string& text, const Pattern& pattern) {
    for (size_t at = 0; at < text.size(); ++at)
        if (std::optional<Found> found = MatchAt(text, at, pattern))
            return found;
    return std::nullopt;
}

} // namespace

// Deletes on whichever context is current, so the program's own context must be current when the
// object goes. A program that failed to link is released here as well.
GlProgram::~GlProgram() {
    if (mProgram)
        glDeleteProgram(mProgram);
}

std::string AddAlphaTest(const std::string& pixelSource) {
    // layout ( location = 0 ) out vec4 <name> ;   and   void main ( [void] )
    static const Pattern output = {{Step::kText, "layout"},
                                   {Step::kSpaces},
                                   {Step::kText, "("},
                                   {Step::kSpaces},
                                   {Step::kText, "location"},
                                   {Step::kSpaces},
                                   {Step::kText, "="},
                                   {Step::kSpaces},
                                   {Step::kText, "0"},
                                   {Step::kSpaces},
                                   {Step::kText, ")"},
                                   {Step::kSpaces},
                                   {Step::kText, "out"},
                                   {Step::kSomeSpace},
                                   {Step::kText, "vec4"},
                                   {Step::kSomeSpace},
                                   {Step::kName},
                                   {Step::kSpaces},
                                   {Step::kText, ";"}};
    // Matches both "void main()" and "void main(void)". A longer name such as "mainColour" fails,
    // because only white space may stand between "main" and the parenthesis.
    static const Pattern main = {
        {Step::kText, "void"}, {Step::kSomeSpace}, {Step::kText, "main"},      {Step::kSpaces},
        {Step::kText, "("},    {Step::kSpaces},    {Step::kMaybeText, "void"}, {Step::kSpaces},
        {Step::kText, ")"}};
    const std::optional<Found> colour = Search(pixelSource, output);
    const std::optional<Found> entry = Search(pixelSource, main);
    // Without both parts there is nothing to wrap: the source goes on unchanged, and a program
    // built from it gets no cv_alpha_test uniform from here.
    if (!colour || !entry)
        return pixelSource;
    std::string wrapped = pixelSource;
    // Only the signature is replaced; the opening brace and body stay and become the body of
    // cv_main.
    wrapped.replace(entry->mBegin, entry->mEnd - entry->mBegin, "void cv_main()");
    std::string tail = kAlphaTestMain;
    // With an output named "oC0" the line reads "float a = oC0.a;". The tail goes last because
    // GLSL needs the output and cv_main declared before the new main uses them.
    tail.replace(tail.find('@'), 1, colour->mName);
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
        // The vertex stage has already compiled, so it is released by hand; no GlProgram exists
        // yet to own anything.
        glDeleteShader(vs);
        return nullptr;
    }
    auto program = std::make_unique<GlProgram>();
    program->mProgram = glCreateProgram();
    glAttachShader(program->mProgram, vs);
    glAttachShader(program->mProgram, ps);
    glLinkProgram(program->mProgram);
    // Attached shaders are only marked for deletion, so this is fine on both outcomes of the link:
    // GL frees them once the program is gone.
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
        // The unique_ptr deletes the failed program on the way out.
        return nullptr;
    }
    const GLuint p = program->mProgram;
    // A uniform the linker dropped gives location -1, which GL's uniform calls silently ignore.
    program->mVertexConstants = glGetUniformLocation(p, "cv_vc");
    program->mPixelConstants = glGetUniformLocation(p, "cv_pc");
    // The resource query names an array by its first element, hence the "[0]" that the location
    // lookups do without.
    program->mVertexConstantCount = ActiveArraySize(p, "cv_vc[0]");
    program->mPixelConstantCount = ActiveArraySize(p, "cv_pc[0]");
    program->mPosFixup = glGetUniformLocation(p, "cv_pos_fixup");
    program->mAlphaTest = glGetUniformLocation(p, "cv_alpha_test");
    return program;
}

} // namespace platform::gl
