// Inline markup of spoken and shown texts: director's comments between "[" and "]" and acting
// directions between "{" and "}".
#pragma once

#include <cstdint>

class String;
template <class T> class DCArray;

// One marked segment of a text: the positions of its first and last character, markers included.
struct Range {
    int32_t start = 0;
    int32_t end = 0;
};

// Removes every "[" ... "]" segment, then every "{" ... "}" segment, tidying the spaces around each
// (one space stays between words, two after a full stop), then trims spaces, tabs and line breaks at
// both ends: the text a player is shown.
//     "Hello [smiles] there"     -> "Hello there"
//     "Stop. {look left} Listen" -> "Stop.  Listen"
//     "Text [unclosed"           -> "Text [unclosed"
String& StripBracketedText(String& text);
// The same with only the "[" ... "]" segments, or only the "{" ... "}" segments.
String& StripSquareBracketText(String& text);
String& StripCurlyBraceText(String& text);

// Replaces `ranges` with the segment of every `open` ... `close` pair in the order of the text
// (markers compared ignoring ASCII letter case; a segment still open at the end is dropped; an opening
// marker inside a segment is plain text).
void FindDelimitedRanges(const char* text, DCArray<Range>& ranges, const char* open, const char* close);
// Replaces `out` with the text strictly between the markers of every such segment, untrimmed; the
// segments' ranges go to `ranges` when given.
//     "a [b] c [d" -> {"b"} at 2..4        "[[x]]" -> {"[x"} at 0..3
void ExtractDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                          DCArray<Range>* ranges = nullptr);
