// Inline markup of spoken and shown texts.
#include "foundation/BracketedText.h"

#include "foundation/String.h"

namespace {
const char* const kCommentOpen = "[";
const char* const kCommentClose = "]";
const char* const kDirectionOpen = "{";
const char* const kDirectionClose = "}";
} // namespace

String& StripBracketedText(String& text) {
    text.RemoveEnclosed(kCommentOpen, kCommentClose, true);
    text.RemoveEnclosed(kDirectionOpen, kDirectionClose, true);
    return text.Trim();
}
