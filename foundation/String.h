// String: the engine's byte string (15 bytes inline, heap buffers from the String arena) and its text
// helpers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class ConsoleLine;

// Heap buffers of every String pass through these two (String arena); kept out of line so that this
// header stays light and the arena stays replaceable.
void* StringBufferAlloc(size_t bytes); // throws std::bad_alloc when the arena has nothing
void StringBufferFree(void* p, size_t bytes) noexcept;

// Counters of heap-buffer traffic, for statistics: every String buffer that did not fit inline.
struct StringBufferStats {
    uint64_t mAllocs = 0;
    uint64_t mFrees = 0;
};
StringBufferStats GetStringBufferStats();

template <class T> struct StringAllocator {
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    StringAllocator() noexcept = default;
    template <class U> StringAllocator(const StringAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(StringBufferAlloc(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { StringBufferFree(p, n * sizeof(T)); }
    // The arena counts in 32 bits.
    size_t max_size() const noexcept { return 0x7FFFFFF0u / sizeof(T); }

    template <class U> bool operator==(const StringAllocator<U>&) const noexcept { return true; }
};

using StringBase = std::basic_string<char, std::char_traits<char>, StringAllocator<char>>;

// True for ASCII letters, digits, '_' and the bytes of `extra` (may be null).
bool IsWordChar(unsigned char c, const char* extra = nullptr);

// The engine's one ASCII case fold: only 'A'-'Z' and 'a'-'z' change; every other byte (UTF-8 included)
// stays as it is.
constexpr char AsciiToLower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char AsciiToUpper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
// Equal once both sides are folded with AsciiToLower.
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) noexcept;

// The engine's one wildcard matcher: '*' any run, '?' one byte, other bytes equal without regard to ASCII
// case. In the engine's dialect '?' never takes a '.'; in the folder dialect (questionTakesDot) it takes
// any byte. The pattern ends at its zero or at patternEnd (when not null). Mode 0: full match; mode 1:
// the pattern may match anywhere inside the text.
//   pattern  text        engine  folder
//   "*.lua"  "Boot.LUA"  true    true
//   "b?ot.*" "BOOT.lua"  true    true
//   "a?b"    "a.b"       false   true
bool WildcardMatch(const char* pattern, const char* text, const char* patternEnd = nullptr, int mode = 0,
                   bool questionTakesDot = false);

class String : public StringBase {
public:
    using StringBase::npos;
    using StringBase::StringBase;

    String() noexcept = default;
    String(const String&) = default;
    String(String&&) noexcept = default;
    String& operator=(const String&) = default;
    String& operator=(String&&) noexcept = default;
    ~String() = default;

    String(const StringBase& s) : StringBase(s) {}
    String(StringBase&& s) noexcept : StringBase(std::move(s)) {}
    String(const char* text) : StringBase(text ? text : "") {} // null gives an empty String
    String(const char* begin, const char* end) : StringBase(begin, end) {}
    explicit String(std::string_view text) : StringBase(text.data(), text.size()) {}
    explicit String(const std::string& text) : StringBase(text.data(), text.size()) {}

    // Decimal forms: signed, 32-bit unsigned, 64-bit unsigned, and "%f" for float.
    explicit String(int value);
    explicit String(uint32_t value);
    explicit String(uint64_t value);
    explicit String(float value);

    String& operator=(const char* text) {
        StringBase::assign(text ? text : "");
        return *this;
    }
    String& operator=(std::string_view text) {
        StringBase::assign(text.data(), text.size());
        return *this;
    }
    String& operator=(char c) {
        StringBase::assign(1, c);
        return *this;
    }

    static const String EmptyString;
    static String MakeEmpty() { return EmptyString; }

    std::string_view View() const noexcept { return std::string_view(data(), size()); }
    std::string StdString() const { return std::string(data(), size()); }

    // Standard operations under the engine's names. A source inside this String is handled; a failed
    // growth is retried once with the exact size before std::bad_alloc leaves, contents kept.
    String& Append(std::string_view s);
    String& Append(const char* bytes, size_t count) { return Append(std::string_view(bytes, count)); }
    String& Assign(std::string_view s);
    String& Assign(const char* bytes, size_t count) { return Assign(std::string_view(bytes, count)); }
    String& Insert(size_t pos, std::string_view s);
    String& Insert(size_t pos, const char* bytes, size_t count) {
        return Insert(pos, std::string_view(bytes, count));
    }
    String& Erase(size_t pos = 0, size_t count = npos) {
        StringBase::erase(pos, count);
        return *this;
    }
    String Substr(size_t pos = 0, size_t count = npos) const {
        return String(StringBase::substr(pos, count));
    }
    String substr(size_t pos = 0, size_t count = npos) const {
        return String(StringBase::substr(pos, count));
    }
    size_t Find(std::string_view s, size_t pos = 0) const noexcept { return View().find(s, pos); }
    size_t FindLast(std::string_view s, size_t pos = npos) const noexcept { return View().rfind(s, pos); }

    // Search, comparison and case.
    bool Contains(std::string_view s) const noexcept { return View().find(s) != npos; }
    bool StartsWith(std::string_view s) const noexcept;
    bool EndsWith(std::string_view s) const noexcept;
    bool EqualsIgnoreCase(std::string_view s) const noexcept;
    bool ContainsIgnoreCase(std::string_view s) const;
    bool ContainsWholeWord(std::string_view word, const char* extra = nullptr) const noexcept;
    // This String is the pattern.
    bool MatchesWildcard(const char* text) const { return WildcardMatch(c_str(), text ? text : ""); }
    bool MatchesWildcard(const String& text) const { return WildcardMatch(c_str(), text.c_str()); }
    bool WildcardCompare(const char* text) const { return !MatchesWildcard(text); }
    bool WildcardCompare(const String& text) const { return !MatchesWildcard(text); }
    String& ToLower() noexcept;
    String& ToUpper() noexcept;
    String LowerCopy() const;
    // CRC-32 from 0. foldless == false folds ASCII case first; true takes the bytes as they are.
    uint32_t CRC32(bool foldless) const noexcept;

    // Editing in place; each returns this String.
    String& Trim();
    String& TrimTrailingNewlines();
    String& RemoveSpaces();
    String& RemoveChars(std::string_view set);
    String& ReplaceAll(std::string_view from, std::string_view to);
    String& ReplaceWholeWords(std::string_view from, std::string_view to, const char* extra = nullptr);
    String& ReplaceForwardSlashes() noexcept;
    String& ReplaceBackslashes() noexcept;
    String& SpacesToUnderscores() noexcept;
    String& ReplaceReservedFileNameChars() noexcept;
    String& EscapeSpacesForUrl();
    String& DoubleBackslashes();
    String& EscapeQuotes();
    String& StripScopePrefix();
    // Removes every span from the first `open` through the first `close` after it, both markers
    // whole, for as long as the first `close` follows the first `open`; tidy keeps one space between
    // the remaining texts (two after a '.').
    String& RemoveEnclosed(std::string_view open, std::string_view close, bool tidy = false);

    // Paths: a separator is '\' or '/'; '\' is sought first, '/' only when the String holds no '\'.
    bool HasPathSeparator() const noexcept;
    String GetFileName() const;
    String GetDirectory() const;
    String GetParentDirectory() const;
    String GetParentFolderName() const;
    String GetExtension() const;
    String GetFileNameWithoutExtension() const;
    String& RemoveExtension();
    String& TruncateAtSecondDot();
    String& SetExtension(const char* extension);
    String& SetExtension(std::string_view extension);

private:
    size_t FileNameStart() const noexcept; // position after the last separator, 0 when none
};

// Byte-wise, case-sensitive order of the standard string; every String-keyed map uses it.
struct StringLess {
    bool operator()(const String& a, const String& b) const noexcept { return a.View() < b.View(); }
};

String ReturnEmptyString();

// Two lower-case hexadecimal digits per byte, first byte first.
String BytesToHexString(const void* bytes, size_t count);

// Concatenation; a temporary operand's buffer is reused where it can be.
String operator+(const String& a, const String& b);
String operator+(String&& a, const String& b);
String operator+(const String& a, String&& b);
String operator+(String&& a, String&& b);
String operator+(const String& a, const char* b);
String operator+(String&& a, const char* b);
String operator+(const char* a, const String& b);
String operator+(const char* a, String&& b);
String operator+(const String& a, char b);
String operator+(String&& a, char b);
String operator+(char a, const String& b);
String operator+(const String& a, std::string_view b);
String operator+(String&& a, std::string_view b);

ConsoleLine& operator<<(ConsoleLine& line, const String& text);
ConsoleLine& operator<<(ConsoleLine&& line, const String& text);

template <> struct std::hash<String> {
    size_t operator()(const String& s) const noexcept { return std::hash<std::string_view>()(s.View()); }
};
