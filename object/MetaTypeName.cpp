// Type names: the normalised spelling behind every type symbol, and old renderer names mapped to new.
#include "foundation/String.h"
#include "object/MetaClassDescription.h"

namespace {
void RemoveAll(String& s, std::string_view what) {
    // After an erase the search resumes at the same place, because the bytes behind it have moved
    // up: "std::std::x" loses both prefixes.
    for (size_t pos = s.Find(what); pos != String::npos; pos = s.Find(what, pos))
        s.Erase(pos, what.size());
}

struct LegacyName {
    const char* mOld;
    const char* mCurrent;
};

// Spelled without spaces, as NormalizeTypeName leaves a name. A current sample name has a comma
// where the old one closes with ">", so translating it again changes nothing.
constexpr LegacyName kLegacyNames[] = {
    {"D3DTexture", "C3Texture"},
    {"D3DVertexBuffer", "C3VertexBuffer"},
    {"D3DIndexBuffer", "C3IndexBuffer"},
    {"D3DPixelShader", "C3PixelShader"},
    {"C3VertexBufferSample<C3PositionSampleData>",
     "C3VertexBufferSample<C3PositionSampleData,C3HeapAllocator>"},
    {"C3VertexBufferSample<C3NormalSampleData>", "C3VertexBufferSample<C3NormalSampleData,C3HeapAllocator>"},
};
} // namespace

String MetaClassDescription::NormalizeTypeName(const char* name) {
    String s(name);
    // The keywords are matched with their trailing space, so they must go before RemoveSpaces: the
    // other order would turn "class String" into "classString" and leave it so.
    RemoveAll(s, "class ");
    RemoveAll(s, "struct ");
    RemoveAll(s, "std::");
    s.RemoveSpaces();
    return s;
}

String MetaClassDescription::TranslateLegacyTypeName(const String& name) {
    String s(name);
    for (const LegacyName& pair : kLegacyNames) {
        const std::string_view old(pair.mOld);
        const size_t pos = s.Find(old);
        if (pos != String::npos)
            s.replace(pos, old.size(), pair.mCurrent);
    }
    return s;
}

// Tries the name as stored, then normalised, then normalised and translated. `outSymbol` gets the
// symbol of the last form tried, so it is set even when the result is null.
MetaClassDescription* MetaClassDescription::FindByStoredName(const String& name, uint64_t* outSymbol) {
    uint64_t symbol = 0;
    const auto find = [&symbol](const String& form) {
        symbol = Symbol(form).GetCRC();
        return FindBySymbol(symbol);
    };
    MetaClassDescription* found = find(name);
    if (!found) {
        const String normalized = NormalizeTypeName(name.c_str());
        found = find(normalized);
        if (!found)
            found = find(TranslateLegacyTypeName(normalized));
    }
    if (outSymbol)
        *outSymbol = symbol;
    return found;
}
