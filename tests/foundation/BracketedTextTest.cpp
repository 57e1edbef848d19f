// Director's comments and acting directions leave a shown text: every "[...]" then every "{...}" with the
// spaces around tidied, then blanks trimmed; markup is not nested and a closing marker first ends it.
#include "foundation/BracketedText.h"
#include "foundation/String.h"

#include <gtest/gtest.h>

TEST(BracketedText, Strip) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Hello [smiles] there", "Hello there"},
        {"Stop. {look left} Listen", "Stop.  Listen"},
        {"a [x]  b", "a b"},
        {"[x]Hello", "Hello"},
        {"[a [b] c] d", "c] d"},
        {"x ] [y] z", "x ] [y] z"},
        {"Text [unclosed", "Text [unclosed"},
        {" [only] {markup} \t\r\n", ""},
        {"{nod} Yes [aside] and {shrug} no.", "Yes and no."},
        {"\tplain\n", "plain"},
    };
    for (const Case& c : cases) {
        String text(c.in);
        EXPECT_EQ(StripBracketedText(text), c.out) << c.in;
    }
}
