// Wildcard matching of names against masks ('*' any run, '?' one byte), case-blind for ASCII.
#include "foundation/String.h"

bool WildcardMatch(const char* pattern, const char* text, const char* patternEnd, int mode,
                   bool questionTakesDot) {
    if (!pattern)
        pattern = "";
    if (!text)
        text = "";
    const auto atEnd = [patternEnd](const char* p) { return (patternEnd && p >= patternEnd) || *p == 0; };

    const char* p = pattern;
    const char* t = text;
    // The pattern position after the last star run and the text position tried for it.
    const char* starP = nullptr;
    const char* starT = nullptr;
    if (mode == 1) {
        starP = pattern;
        starT = text;
    }
    while (*t) {
        if (!atEnd(p) && *p == '*') {
            while (!atEnd(p) && *p == '*')
                ++p;
            if (atEnd(p))
                return true;
            starP = p;
            starT = t;
            continue;
        }
        if (!atEnd(p)) {
            if (*p == '?' ? (questionTakesDot || *t != '.') : AsciiToUpper(*p) == AsciiToUpper(*t)) {
                ++p;
                ++t;
                continue;
            }
        } else if (mode == 1) {
            return true; // the whole pattern matched inside the text
        }
        if (!starP)
            return false;
        t = ++starT;
        p = starP;
    }
    while (!atEnd(p) && *p == '*')
        ++p;
    return atEnd(p);
}
