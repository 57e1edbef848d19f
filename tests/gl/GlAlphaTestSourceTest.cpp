// The alpha test is added to a pixel source as text: its main becomes cv_main and a new main calls it and
// tests the alpha of colour output 0 by name. Spaces and line breaks may stand between the tokens; a source
// without either declaration is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/gl/GlProgram.h"

namespace platform::gl {
namespace {

// The new main reads the output's alpha; what comes before it is the source with its main renamed.
std::string BeforeNewMain(const std::string& wrapped) {
    return wrapped.substr(0, wrapped.find("\nuniform vec2 cv_alpha_test;"));
}

TEST(GlAlphaTestSource, RenamesMainAndTestsTheOutputByName) {
    struct Case {
        const char* source;
        const char* renamed; // the source before the new main
        const char* alpha;   // how the new main reads the alpha
    };
    const Case cases[] = {
        {"layout(location = 0) out vec4 colour;\nvoid main() { colour = vec4(1.0); }\n",
         "layout(location = 0) out vec4 colour;\nvoid cv_main() { colour = vec4(1.0); }\n",
         "float a = colour.a;"},
        {"layout ( location=0 )\n out  vec4\tfrag_Colour2 ;\nvoid\nmain ( void ) {}\n",
         "layout ( location=0 )\n out  vec4\tfrag_Colour2 ;\nvoid cv_main() {}\n",
         "float a = frag_Colour2.a;"},
        // Only the first main is renamed, as the source's own text has it.
        {"layout(location=0) out vec4 c;\nvoid main(){}\nvoid main(){}\n",
         "layout(location=0) out vec4 c;\nvoid cv_main(){}\nvoid main(){}\n", "float a = c.a;"},
    };
    for (const Case& c : cases) {
        const std::string wrapped = AddAlphaTest(c.source);
        EXPECT_EQ(BeforeNewMain(wrapped), c.renamed) << c.source;
        EXPECT_NE(wrapped.find(c.alpha), std::string::npos) << wrapped;
        EXPECT_NE(wrapped.find("    cv_main();\n"), std::string::npos) << wrapped;
        EXPECT_NE(wrapped.find("discard;"), std::string::npos) << wrapped;
    }
}

TEST(GlAlphaTestSource, SourcesWithoutBothDeclarationsStayAsTheyAre) {
    const char* const sources[] = {
        "layout(location = 0) out vec4 colour;\nvoid helper() {}\n",    // no main
        "layout(location = 1) out vec4 colour;\nvoid main() {}\n",      // no output 0
        "layout(location = 0) outvec4 colour;\nvoid main() {}\n",       // the tokens run together
        "layout(location = 0) out vec4 colour\nvoid main() {}\n",       // no semicolon
        "layout(location = 0) out vec4 colour;\nvoidmain() {}\n",       // no space after void
        "layout(location = 0) out vec4 colour;\nvoid main(int x) {}\n", // main with a parameter
        "",
    };
    for (const char* source : sources)
        EXPECT_EQ(AddAlphaTest(source), source) << source;
}

} // namespace
} // namespace platform::gl
