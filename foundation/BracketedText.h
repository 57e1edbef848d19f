// Inline markup of spoken and shown texts: director's comments between "[" and "]" and acting
// directions between "{" and "}".
#pragma once

class String;

// Removes every "[" ... "]" segment, then every "{" ... "}" segment, tidying the spaces around each
// (one space stays between words, two after a full stop), then trims spaces, tabs and line breaks at
// both ends: the text a player is shown.
//     "Hello [smiles] there"     -> "Hello there"
//     "Stop. {look left} Listen" -> "Stop.  Listen"
//     "Text [unclosed"           -> "Text [unclosed"
String& StripBracketedText(String& text);
