// String: search, case, whole words, trimming and the in-place editors.
#include "foundation/String.h"

#include <algorithm>
#include <cstring>

namespace {
// Implements String's searching, case folding, trimming and in-place editing. Editors that map or
// drop single bytes work inside the present buffer, while those that put text at a byte go through
// SpliceAtByte, which builds a second String and swaps it in. ReplaceAll, ReplaceWholeWords and
// RemoveEnclosed copy their arguments first and search again after each edit, because an edit may
// move the buffer and shift positions. The whole-word methods share IsWholeAt and IsWordChar,
// where `extra` widens the set of word characters.
constexpr bool IsTrimSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Replaces every byte `from` by `to`.
void MapByte(String& s, char from, char to) noexcept {
    for (char& c : s)
        if (c == from)
            c = to;
}

// Puts `text` at every byte `at` (one pass, one allocation); the byte itself stays after the text when
// keepByte is set, otherwise the text replaces it.
void SpliceAtByte(String& s, char at, std::string_view text, bool keepByte) {
    size_t hits = 0;
    for (const char c : s)
        hits += (c == at);
    if (hits == 0)
        return;
    String out;
    // Spaces turned into "%20" add two bytes each: "a b c" has 5 bytes and 2 hits, so 9 are
    // reserved. A kept byte adds the whole text length instead.
    out.reserve(s.size() + hits * (text.size() - (keepByte ? 0 : 1)));
    for (const char c : s) {
        if (c == at)
            out.append(text.data(), text.size());
        if (c != at || keepByte)
            out.push_back(c);
    }
    // s changes only here, so a failed allocation above leaves it as it was.
    s.swap(out);
}

// Is the occurrence of `word` at `pos` a whole word: the following byte is tested only when the
// word ends in a word character.
bool IsWholeAt(std::string_view text, size_t pos, std::string_view word, const char* extra) noexcept {
    if (word.empty() || !IsWordChar(static_cast<unsigned char>(word.back()), extra))
        return true;
    // The byte before pos is not looked at: "cat" counts as whole in "concat" but not in "cats".
    // The end of the text also ends a word.
    const size_t after = pos + word.size();
    return after >= text.size() || !IsWordChar(static_cast<unsigned char>(text[after]), extra);
}
} // namespace

bool IsWordChar(unsigned char c, const char* extra) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
        return true;
    // strchr also finds the terminating zero, so without the c != 0 test a zero byte would count
    // as a word character whenever `extra` is given.
    return extra && c != 0 && std::strchr(extra, c) != nullptr;
}

bool String::StartsWith(std::string_view s) const noexcept {
    return size() >= s.size() && View().substr(0, s.size()) == s;
}

bool String::EndsWith(std::string_view s) const noexcept {
    // An empty String ends with nothing, not even an empty s, whereas StartsWith accepts an empty
    // s on any String.
    if (empty())
        return false;
    // The size test must come first: a longer s would wrap the subtraction, and substr would throw
    // out of a noexcept method.
    return size() >= s.size() && View().substr(size() - s.size()) == s;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) noexcept {
    // The fold maps byte to byte, so texts of different length can't be equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiToLower(a[i]) != AsciiToLower(b[i]))
            return false;
    return true;
}

bool String::EqualsIgnoreCase(std::string_view s) const noexcept {
    return EqualsIgnoreCaseAscii(View(), s);
}

bool String::ContainsIgnoreCase(std::string_view s) const {
    // Both sides are folded in copies, which may allocate; this String stays as it is.
    String needle(s);
    needle.ToLower();
    return LowerCopy().Contains(needle.View());
}

bool String::ContainsWholeWord(std::string_view word, const char* extra) const noexcept {
    const std::string_view text = View();
    // The search moves on by one byte, so overlapping occurrences are tried: "aa" in "aaa" fails
    // at 0, where another 'a' follows, and succeeds at 1. An empty word is found at once.
    for (size_t pos = text.find(word); pos != npos; pos = text.find(word, pos + 1)) {
        if (IsWholeAt(text, pos, word, extra))
            return true;
        if (pos >= text.size())
            break;
    }
    return false;
}

String& String::ToLower() noexcept {
    for (char& c : *this)
        c = AsciiToLower(c);
    return *this;
}

String& String::ToUpper() noexcept {
    for (char& c : *this)
        c = AsciiToUpper(c);
    return *this;
}

String String::LowerCopy() const {
    String copy(*this);
    copy.ToLower();
    return copy;
}

String& String::Trim() {
    size_t end = size();
    while (end > 0 && IsTrimSpace((*this)[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && IsTrimSpace((*this)[begin]))
        ++begin;
    // The tail goes first, while `end` still counts from the old start. For "  ab " end is 4 and
    // begin is 2, leaving "  ab" and then "ab". In a text of blanks alone both are 0.
    StringBase::erase(end);
    StringBase::erase(0, begin);
    return *this;
}

String& String::TrimTrailingNewlines() {
    size_t end = size();
    while (end > 0 && ((*this)[end - 1] == '\n' || (*this)[end - 1] == '\r'))
        --end;
    StringBase::erase(end);
    return *this;
}

String& String::RemoveSpaces() {
    return RemoveChars(" ");
}

String& String::RemoveChars(std::string_view set) {
    if (set.empty())
        return *this;
    size_t out = 0;
    for (size_t i = 0; i < size(); ++i) {
        const char c = (*this)[i];
        // `out` never passes i, so a write lands on a byte already read. Removing "-" from "a-b-c"
        // fills positions 0 to 2, and the erase cuts the rest.
        if (set.find(c) == std::string_view::npos)
            (*this)[out++] = c;
    }
    StringBase::erase(out);
    return *this;
}

String& String::ReplaceAll(std::string_view from, std::string_view to) {
    // An empty `from` occurs everywhere and would never end.
    if (from.empty())
        return *this;
    const String fromCopy(from), toCopy(to); // either may point into this String
    // The search resumes behind the inserted text, so replacing "a" by "aa" ends. Text joined by a
    // removal is not matched across the join: taking "ab" out of "aabb" leaves "ab".
    for (size_t pos = Find(fromCopy.View()); pos != npos; pos = Find(fromCopy.View(), pos + toCopy.size()))
        StringBase::replace(pos, fromCopy.size(), toCopy.data(), toCopy.size());
    return *this;
}

String& String::ReplaceWholeWords(std::string_view from, std::string_view to, const char* extra) {
    if (from.empty())
        return *this;
    const String fromCopy(from), toCopy(to);
    size_t pos = Find(fromCopy.View());
    while (pos != npos) {
        if (IsWholeAt(View(), pos, fromCopy.View(), extra)) {
            StringBase::replace(pos, fromCopy.size(), toCopy.data(), toCopy.size());
            pos = Find(fromCopy.View(), pos + toCopy.size());
        } else {
            // Part of a longer word: skip the rest of that word.
            size_t next = pos + fromCopy.size();
            // With "cat" to "dog" in "cats cat", the match at 0 is followed by 's', so next moves
            // to 4 and the match at 5 is replaced. Unlike ContainsWholeWord, this passes over
            // overlapping occurrences within the skipped word.
            while (next < size() && IsWordChar(static_cast<unsigned char>((*this)[next]), extra))
                ++next;
            pos = Find(fromCopy.View(), next);
        }
    }
    return *this;
}

String& String::ReplaceForwardSlashes() noexcept {
    MapByte(*this, '/', '\\');
    return *this;
}

String& String::ReplaceBackslashes() noexcept {
    MapByte(*this, '\\', '/');
    return *this;
}

String& String::SpacesToUnderscores() noexcept {
    MapByte(*this, ' ', '_');
    return *this;
}

String& String::ReplaceReservedFileNameChars() noexcept {
    // Both path separators stay, but a drive colon does not: "C:\a b" becomes "C_\a_b".
    for (char& c : *this)
        if (c == ':' || c == '"' || c == '<' || c == '>' || c == ' ' || c == '*' || c == '?')
            c = '_';
    return *this;
}

String& String::EscapeSpacesForUrl() {
    SpliceAtByte(*this, ' ', "%20", false);
    return *this;
}

String& String::DoubleBackslashes() {
    // Each call doubles again, so one backslash becomes two, then four.
    SpliceAtByte(*this, '\\', "\\", true);
    return *this;
}

String& String::EscapeQuotes() {
    // DoubleBackslashes must run before this if both are wanted, or it would double the
    // backslashes added here.
    SpliceAtByte(*this, '"', "\\", true);
    return *this;
}

String& String::StripScopePrefix() {
    const size_t colon = View().rfind(':');
    if (colon != npos)
        StringBase::erase(0, colon + 1);
    // This searches what the colon step left, so the result is the text after the later of the two
    // marks: "a::b|c" gives "b|c", then "c".
    const size_t bar = View().rfind('|');
    if (bar != npos)
        StringBase::erase(0, bar + 1);
    return *this;
}

String& String::RemoveEnclosed(std::string_view open, std::string_view close, bool tidy) {
    if (open.empty() || close.empty())
        return *this;
    // Copies: the markers may point into this string, which the loop edits.
    const String openCopy(open);
    const String closeCopy(close);
    for (;;) {
        const size_t o = Find(openCopy.View());
        const size_t c = Find(closeCopy.View());
        // Both searches start at the front, so a stray close before the first open stops the work:
        // "a) b (c)" stays unchanged. Equal markers give o == c and remove nothing. Otherwise each
        // pass shortens the text, so the loop ends.
        if (o == npos || c == npos || o >= c)
            break;
        size_t begin = o;
        size_t end = c + closeCopy.size();
        if (tidy) {
            size_t j = 0;
            while (j < o && (*this)[o - 1 - j] == ' ')
                ++j;
            size_t k = 0;
            while (end + k < size() && (*this)[end + k] == ' ')
                ++k;
            // o > j makes sure a byte exists before the spaces; without it the index would wrap at
            // the start of the text.
            const bool afterDot = o > j && (*this)[o - 1 - j] == '.';
            // Keep one space between the remaining texts, two after a full stop.
            const long drop = static_cast<long>(j + k) - (afterDot ? 2 : 1);
            // Signed, because drop is negative when there are too few spaces; none are added then,
            // so "a(x)b" gives "ab".
            if (drop > 0) {
                // Spaces before the span go first, then those after it. In "a (x) b" j and k are 1
                // and drop is 1, so the erase covers 1 to 4 and leaves "a b". In "One. (x) Two"
                // drop is 0 and both spaces stay.
                const size_t before = std::min(static_cast<size_t>(drop), j);
                const size_t after = std::min(static_cast<size_t>(drop) - before, k);
                begin -= before;
                end += after;
            }
        }
        StringBase::erase(begin, end - begin);
    }
    return *this;
}
