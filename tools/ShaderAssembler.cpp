// Shader assembly to tokens: one line, one instruction; registers, modifiers, swizzles and masks encoded
// as the shader models 2 and 3 define them.
#include "tools/ShaderAssembler.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Turns shader text into the 32-bit token stream of Direct3D 9 shaders. Run cuts the source into
// lines and strips comments; Line sends the first one to Version and later ones to Declaration,
// Definition or the instruction table. Operands become tokens through Destination and Source,
// which share RegisterName, and Emit puts the instruction token before them once their number is
// known. The version must come first, because it decides which register names are valid. The first
// error ends the run and leaves no tokens.
constexpr uint32_t kEndToken = 0x0000FFFFu;
constexpr uint32_t kVertexVersion = 0xFFFE0000u;
constexpr uint32_t kPixelVersion = 0xFFFF0000u;
// Marks register and declaration tokens. Instruction tokens leave it clear, and the values of a
// definition are raw bits that may have it either way.
constexpr uint32_t kParameterBit = 0x80000000u;
// Tells the reader of a source token that one more token, the address register, follows it.
constexpr uint32_t kRelativeBit = 0x2000u;
constexpr uint32_t kLengthShift = 24;
constexpr uint32_t kControlShift = 16;
constexpr uint32_t kMaskShift = 16;
constexpr uint32_t kSwizzleShift = 16;
constexpr uint32_t kSourceModifierShift = 24;
constexpr uint32_t kResultModifierShift = 20;
constexpr uint32_t kSamplerTypeShift = 27;
constexpr uint32_t kUsageIndexShift = 16;
constexpr uint32_t kIdentitySwizzle = 0xE4; // x y z w
constexpr uint32_t kFullMask = 0xF;
constexpr uint32_t kMaxRegister = 0x7FF; // eleven bits of register number

// The values go up to 19 and so need five bits, which TypeBits spreads over the token. One value
// can serve two names: 3 is "a" in vertex shaders and "t" in pixel shaders, 6 is both "oT" and
// "o".
enum RegisterType : uint32_t {
    eReg_Temp = 0,
    eReg_Input = 1,
    eReg_Const = 2,
    eReg_AddrOrTexture = 3,
    eReg_RastOut = 4,
    eReg_AttrOut = 5,
    eReg_Output = 6,
    eReg_ConstInt = 7,
    eReg_ColorOut = 8,
    eReg_DepthOut = 9,
    eReg_Sampler = 10,
    eReg_ConstBool = 14,
    eReg_Loop = 15,
    eReg_Misc = 17,
    eReg_Predicate = 19,
};

enum Opcode : uint32_t {
    eOp_Nop = 0,
    eOp_Dcl = 31,
    eOp_DefB = 47,
    eOp_DefI = 48,
    eOp_TexKill = 65,
    eOp_Tex = 66,
    eOp_Def = 81,
};

struct Instruction {
    const char* mpName;
    uint32_t mOpcode;
    uint32_t mControl;
};

// The definitions and "dcl" are absent because Line handles them before it searches here. The
// texld forms share opcode 66 and differ in the control bits: "texldp" with three operands gives
// 66 | 1 << 16 | 3 << 24 = 0x03010042.
constexpr Instruction kInstructions[] = {
    {"nop", 0, 0},     {"mov", 1, 0},   {"add", 2, 0},      {"sub", 3, 0},    {"mad", 4, 0},
    {"mul", 5, 0},     {"rcp", 6, 0},   {"rsq", 7, 0},      {"dp3", 8, 0},    {"dp4", 9, 0},
    {"min", 10, 0},    {"max", 11, 0},  {"slt", 12, 0},     {"sge", 13, 0},   {"exp", 14, 0},
    {"log", 15, 0},    {"lit", 16, 0},  {"dst", 17, 0},     {"lrp", 18, 0},   {"frc", 19, 0},
    {"m4x4", 20, 0},   {"m4x3", 21, 0}, {"m3x4", 22, 0},    {"m3x3", 23, 0},  {"m3x2", 24, 0},
    {"pow", 32, 0},    {"crs", 33, 0},  {"sgn", 34, 0},     {"abs", 35, 0},   {"nrm", 36, 0},
    {"sincos", 37, 0}, {"mova", 46, 0}, {"texkill", 65, 0}, {"texld", 66, 0}, {"texldp", 66, 1},
    {"texldb", 66, 2}, {"expp", 78, 0}, {"logp", 79, 0},    {"cmp", 88, 0},   {"dp2add", 90, 0},
    {"dsx", 91, 0},    {"dsy", 92, 0},  {"texldl", 95, 0},
};

// The position in this array is the usage code written to the token, so the order must not change:
// "texcoord" is 5, "color" is 10.
constexpr const char* kUsages[] = {"position", "blendweight", "blendindices", "normal",     "psize",
                                   "texcoord", "tangent",     "binormal",     "tessfactor", "positiont",
                                   "color",    "fog",         "depth",        "sample"};

struct SamplerType {
    const char* mpName;
    uint32_t mType;
};
constexpr SamplerType kSamplerTypes[] = {{"2d", 2}, {"cube", 3}, {"volume", 4}};

// Negation has no bit of its own: each negated form is a separate value, which Source picks once
// it has read the suffix.
enum SourceModifier : uint32_t {
    eMod_None = 0,
    eMod_Neg = 1,
    eMod_Bias = 2,
    eMod_BiasNeg = 3,
    eMod_Sign = 4,
    eMod_SignNeg = 5,
    eMod_Comp = 6,
    eMod_X2 = 7,
    eMod_X2Neg = 8,
    eMod_Abs = 11,
    eMod_AbsNeg = 12,
};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Keeps empty parts, so "r0,,r1" gives three and the missing operand is noticed later. An empty
// text gives one empty part, hence there is always a first element.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == by) {
            parts.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    return parts;
}

// The low three bits of the type go to bits 28-30, the high two to bits 11-12, just above the
// register number. A sampler, type 10, has low bits 2 and high bits 8, giving 0x20000800.
uint32_t TypeBits(uint32_t type) {
    return (type & 0x7u) << 28 | (type & 0x18u) << 8;
}

// The colour letters are the same components as x, y, z and w. Callers rely on -1 for anything
// else, the terminating zero included.
int ComponentIndex(char c) {
    switch (c) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return -1;
    }
}

class Assembler {
public:
    ShaderAssembly Run(const std::string& source);

private:
    // Keeps the first reason only, and returns false so that callers can fail and return in one
    // statement.
    bool Fail(const std::string& why) {
        if (mError.empty())
            mError = "line " + std::to_string(mLine) + ": " + why;
        return false;
    }
    bool Line(const std::string& text);
    bool Version(const std::string& word);
    bool Declaration(const std::string& usage, const std::vector<std::string>& operands,
                     uint32_t resultModifiers);
    bool Definition(uint32_t opcode, const std::vector<std::string>& operands);
    // A register name with its number: type and number; false for an unknown name.
    bool RegisterName(const std::string& text, uint32_t& type, uint32_t& number);
    bool Destination(const std::string& text, uint32_t resultModifiers, std::vector<uint32_t>& out);
    bool Source(const std::string& text, std::vector<uint32_t>& out);
    // The length counts the tokens after the instruction token, address tokens included. "mov r0,
    // c1" has two, so its first token is 1 | 2 << 24 = 0x02000001.
    void Emit(uint32_t opcode, uint32_t control, const std::vector<uint32_t>& parameters) {
        mTokens.push_back(opcode | control << kControlShift | uint32_t(parameters.size()) << kLengthShift);
        mTokens.insert(mTokens.end(), parameters.begin(), parameters.end());
    }

    std::vector<uint32_t> mTokens;
    std::string mError;
    // Counted from 1 and raised for blank and comment lines too, so that messages match the text.
    int mLine = 0;
    bool mbPixel = false;
    // Zero until the version line is read; Line and Run both use it as that flag.
    uint32_t mMajor = 0;
};

ShaderAssembly Assembler::Run(const std::string& source) {
    size_t start = 0;
    // With `<=`, an empty source still makes one pass; a last line without a newline ends the loop
    // because start then lies one past the size.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        ++mLine;
        std::string line = source.substr(start, end - start);
        // Whichever comment sign is found, the line is cut there, so the second search sees only
        // what the first one left.
        for (const char* comment : {"//", ";"})
            if (size_t at = line.find(comment); at != std::string::npos)
                line.resize(at);
        line = Trim(line);
        if (!line.empty() && !Line(line))
            return {{}, mError};
        start = end + 1;
    }
    // Reached when the source holds nothing but blanks and comments; any other first line has
    // already failed in Version.
    if (mMajor == 0)
        return {{}, "no version (vs_2_0, vs_3_0, ps_2_0 or ps_3_0)"};
    mTokens.push_back(kEndToken);
    return {std::move(mTokens), {}};
}

bool Assembler::Version(const std::string& word) {
    const struct {
        const char* mpName;
        bool mbPixel;
        uint32_t mMajor;
    } versions[] = {{"vs_2_0", false, 2}, {"vs_3_0", false, 3}, {"ps_2_0", true, 2}, {"ps_3_0", true, 3}};
    // The major version goes in the second byte with a minor version of zero: "ps_3_0" gives
    // 0xFFFF0300 and "vs_2_0" gives 0xFFFE0200.
    for (const auto& v : versions)
        if (word == v.mpName) {
            mbPixel = v.mbPixel;
            mMajor = v.mMajor;
            mTokens.push_back((mbPixel ? kPixelVersion : kVertexVersion) | mMajor << 8);
            return true;
        }
    return Fail("the first instruction must be a version (vs_2_0, vs_3_0, ps_2_0 or ps_3_0), not \"" + word +
                "\"");
}

bool Assembler::Line(const std::string& text) {
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space])))
        ++space;
    // Only the instruction word is lowered. Operands keep their case, since register names such as
    // "oPos" and "aL" are matched exactly.
    const std::string word = Lower(text.substr(0, space));
    std::vector<std::string> operands;
    if (space < text.size())
        operands = Split(Trim(text.substr(space)), ',');
    // This has to come before the split at '_', which would tear "vs_2_0" apart.
    if (mMajor == 0)
        return operands.empty() ? Version(word) : Fail("operands after the version");

    // The word: the instruction, then its modifiers ("mad_sat_pp", "dcl_texcoord1_centroid").
    std::vector<std::string> parts = Split(word, '_');
    const std::string name = parts[0];
    uint32_t resultModifiers = 0;
    std::string usage;
    // The flags are the result modifier bits that Destination shifts into place. For "dcl", the
    // first part that is no flag is the usage; a second one is refused, as is any unknown part on
    // other instructions.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == "sat")
            resultModifiers |= 1u;
        else if (parts[i] == "pp")
            resultModifiers |= 2u;
        else if (parts[i] == "centroid")
            resultModifiers |= 4u;
        else if (name == "dcl" && usage.empty())
            usage = parts[i];
        else
            return Fail("unknown modifier \"_" + parts[i] + "\"");
    }
    if (name == "dcl")
        return Declaration(usage, operands, resultModifiers);
    if (name == "def" || name == "defi" || name == "defb")
        return Definition(name == "def" ? eOp_Def : name == "defi" ? eOp_DefI : eOp_DefB, operands);
    const Instruction* instruction = nullptr;
    for (const Instruction& i : kInstructions)
        if (name == i.mpName)
            instruction = &i;
    if (!instruction)
        return Fail("unknown instruction \"" + name + "\"");
    std::vector<uint32_t> parameters;
    if (instruction->mOpcode == eOp_Nop) {
        if (!operands.empty())
            return Fail("nop takes no operands");
    } else {
        // The first operand of every instruction but nop is encoded as a destination, even for
        // "texkill", which takes a single register.
        if (operands.empty() || operands[0].empty())
            return Fail("\"" + name + "\" needs a destination");
        if (!Destination(operands[0], resultModifiers, parameters))
            return false;
        for (size_t i = 1; i < operands.size(); ++i)
            if (!Source(operands[i], parameters))
                return false;
    }
    Emit(instruction->mOpcode, instruction->mControl, parameters);
    return true;
}

bool Assembler::Declaration(const std::string& usage, const std::vector<std::string>& operands,
                            uint32_t resultModifiers) {
    if (operands.size() != 1)
        return Fail("dcl declares one register");
    // The bare parameter bit means that nothing is declared yet; the test after the sampler loop
    // depends on it. "dcl v0" without a usage keeps this value.
    uint32_t declaration = kParameterBit;
    // Sampler names are tried before the trailing digits are cut off a usage. "2d" gives
    // 0x80000000 | 2 << 27 = 0x90000000.
    for (const SamplerType& s : kSamplerTypes)
        if (usage == s.mpName)
            declaration |= s.mType << kSamplerTypeShift;
    if (!usage.empty() && declaration == kParameterBit) {
        // Digits at the end are the usage index, zero when absent: "texcoord1" splits into
        // "texcoord" (5) and 1, giving 0x80010005.
        size_t digits = usage.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(usage[digits - 1])))
            --digits;
        const std::string base = usage.substr(0, digits);
        const uint32_t index = digits < usage.size() ? uint32_t(std::atoi(usage.c_str() + digits)) : 0;
        int found = -1;
        for (int u = 0; u < int(std::size(kUsages)); ++u)
            if (base == kUsages[u])
                found = u;
        // The index has four bits in the token, hence the limit of 15.
        if (found < 0 || index > 15)
            return Fail("unknown declaration \"dcl_" + usage + "\"");
        declaration |= uint32_t(found) | index << kUsageIndexShift;
    }
    // The declaration token comes before the register token; Destination appends to what is
    // already there.
    std::vector<uint32_t> parameters{declaration};
    if (!Destination(operands[0], resultModifiers, parameters))
        return false;
    Emit(eOp_Dcl, 0, parameters);
    return true;
}

bool Assembler::Definition(uint32_t opcode, const std::vector<std::string>& operands) {
    // "defb" carries one boolean, the other two carry four components. With the register, "def"
    // has five tokens after its first, which is therefore 0x05000051.
    const size_t values = opcode == eOp_DefB ? 1 : 4;
    if (operands.size() != values + 1)
        return Fail("a definition takes a register and " + std::to_string(values) + " values");
    std::vector<uint32_t> parameters;
    if (!Destination(operands[0], 0, parameters))
        return false;
    for (size_t i = 1; i < operands.size(); ++i) {
        const char* const text = operands[i].c_str();
        char* end = nullptr;
        uint32_t value = 0;
        if (opcode == eOp_Def) {
            // The float's bits go into the token unchanged: "1" becomes 0x3F800000.
            value = std::bit_cast<uint32_t>(std::strtof(text, &end));
        } else if (opcode == eOp_DefI) {
            value = uint32_t(int32_t(std::strtol(text, &end, 10)));
        } else {
            const std::string b = Lower(operands[i]);
            if (b != "true" && b != "false")
                return Fail("a boolean constant is true or false");
            value = b == "true" ? 1 : 0;
            // strtof and strtol set `end` themselves; here it is put at the end of the text so
            // that the shared check below passes.
            end = const_cast<char*>(text) + operands[i].size();
        }
        // Text left after the number is refused, as in "1.0f". An empty operand needs its own
        // test, because there `end` already points at the terminating zero.
        if (!end || *end != '\0' || operands[i].empty())
            return Fail("\"" + operands[i] + "\" is not a number");
        parameters.push_back(value);
    }
    Emit(opcode, 0, parameters);
    return true;
}

bool Assembler::RegisterName(const std::string& text, uint32_t& type, uint32_t& number) {
    const struct {
        const char* mpPrefix;
        uint32_t mType;
        int32_t mFixed; // the register number of a named register, -1 when a number follows
    } names[] = {
        {"oPos", eReg_RastOut, 0},     {"oFog", eReg_RastOut, 1}, {"oPts", eReg_RastOut, 2},
        {"oDepth", eReg_DepthOut, 0},  {"oD", eReg_AttrOut, -1},  {"oT", eReg_Output, -1},
        {"oC", eReg_ColorOut, -1},     {"o", eReg_Output, -1},    {"vPos", eReg_Misc, 0},
        {"vFace", eReg_Misc, 1},       {"aL", eReg_Loop, 0},      {"r", eReg_Temp, -1},
        {"v", eReg_Input, -1},         {"c", eReg_Const, -1},     {"a", eReg_AddrOrTexture, -1},
        {"t", eReg_AddrOrTexture, -1}, {"i", eReg_ConstInt, -1},  {"b", eReg_ConstBool, -1},
        {"s", eReg_Sampler, -1},       {"p", eReg_Predicate, -1},
    };
    // A prefix that matches is not enough: the remainder must fit as well, or the search goes on.
    // "oT0" matches the prefix "o" too, but "T0" is no number, so only "oT" takes it.
    for (const auto& n : names) {
        const size_t length = std::strlen(n.mpPrefix);
        if (text.compare(0, length, n.mpPrefix) != 0)
            continue;
        const std::string rest = text.substr(length);
        if (n.mFixed >= 0) {
            if (!rest.empty())
                continue;
            type = n.mType;
            number = uint32_t(n.mFixed);
            return true;
        }
        // At most four digits, so atoi cannot overflow; the range itself is checked below.
        if (rest.empty() || rest.size() > 4 || rest.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "t" is the address register in vertex shaders and a texture coordinate in pixel shaders;
        // "a" exists only in vertex shaders.
        if ((n.mpPrefix[0] == 't' && !mbPixel) || (n.mpPrefix[0] == 'a' && mbPixel))
            continue;
        type = n.mType;
        number = uint32_t(std::atoi(rest.c_str()));
        // A number beyond eleven bits makes the whole name invalid, and the caller reports it as
        // an unknown register.
        return number <= kMaxRegister;
    }
    return false;
}

// Appends one token. "r0.xy" has mask 3 and gives 0x80030000; with "_sat" the modifier bit makes
// it 0x80130000.
bool Assembler::Destination(const std::string& text, uint32_t resultModifiers, std::vector<uint32_t>& out) {
    const size_t dot = text.find('.');
    const std::string name = text.substr(0, dot);
    uint32_t type = 0, number = 0;
    if (!RegisterName(name, type, number))
        return Fail("unknown register \"" + name + "\"");
    uint32_t mask = kFullMask;
    if (dot != std::string::npos) {
        mask = 0;
        int last = -1;
        for (char c : text.substr(dot + 1)) {
            const int i = ComponentIndex(c);
            // One comparison refuses three things: an unknown letter (-1 is never above `last`), a
            // repeated one and one out of order. ".xz" passes, ".zx" does not.
            if (i <= last)
                return Fail("bad write mask in \"" + text + "\"");
            mask |= 1u << i;
            last = i;
        }
        if (mask == 0)
            return Fail("empty write mask in \"" + text + "\"");
    }
    out.push_back(kParameterBit | TypeBits(type) | number | mask << kMaskShift |
                  resultModifiers << kResultModifierShift);
    return true;
}

// Reads a sign, the register, an optional bracket, then swizzle and suffix in either order, and
// appends one token, or two with relative addressing. "-c4.x" gives 0xA1000004: constant 4,
// swizzle 0, modifier 1.
bool Assembler::Source(const std::string& operand, std::vector<uint32_t>& out) {
    std::string text = operand;
    bool negate = false, complement = false;
    if (!text.empty() && text[0] == '-') {
        negate = true;
        text = Trim(text.substr(1));
    }
    if (text.compare(0, 2, "1-") == 0) {
        complement = true;
        text = Trim(text.substr(2));
    }
    // The register, with an optional relative part: "c[a0.x + 4]", "c4[a0.x]".
    size_t end = 0;
    // Stops at '[', '.' or '_', so the name holds the register and its number only.
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end]))))
        ++end;
    std::string name = text.substr(0, end);
    std::optional<uint32_t> relative;
    uint32_t offset = 0;
    if (end < text.size() && text[end] == '[') {
        const size_t close = text.find(']', end);
        if (close == std::string::npos)
            return Fail("unclosed \"[\" in \"" + operand + "\"");
        // The terms may come in any order. Numbers add up into the offset and one address register
        // at most is allowed; a bracket with numbers alone, as "c[4]", needs no address token.
        for (const std::string& term : Split(text.substr(end + 1, close - end - 1), '+')) {
            if (!term.empty() && std::isdigit(static_cast<unsigned char>(term[0]))) {
                offset += uint32_t(std::atoi(term.c_str()));
                continue;
            }
            uint32_t addressType = 0, addressNumber = 0;
            const size_t termDot = term.find('.');
            if (!RegisterName(term.substr(0, termDot), addressType, addressNumber) ||
                (addressType != eReg_AddrOrTexture && addressType != eReg_Loop) || relative)
                return Fail("bad relative address in \"" + operand + "\"");
            // Without a component, x is meant. A dot with nothing after it reads the terminating
            // zero and is refused as an unknown component.
            const int component = termDot == std::string::npos ? 0 : ComponentIndex(term[termDot + 1]);
            if (component < 0)
                return Fail("bad relative address in \"" + operand + "\"");
            // A swizzle has two bits for each of four places, so multiplying by 0x55 repeats one
            // component in all of them: y gives 0x55, z gives 0xAA.
            const uint32_t replicate = uint32_t(component) * 0x55u;
            relative = kParameterBit | TypeBits(addressType) | addressNumber | replicate << kSwizzleShift;
        }
        // Inside this branch the bracket supplies the number, so a bare "c" counts from zero:
        // "c[a0.x + 4]" is read as c0 with offset 4.
        if (name == "c")
            name = "c0";
        end = close + 1;
    }
    uint32_t type = 0, number = 0;
    if (!RegisterName(name, type, number))
        return Fail("unknown register \"" + name + "\"");
    number += offset;
    // RegisterName checked the number before the offset was added. A sum above eleven bits would
    // run into the type bits.
    if (number > kMaxRegister)
        return Fail("register out of range in \"" + operand + "\"");
    uint32_t swizzle = kIdentitySwizzle;
    uint32_t modifier = eMod_None;
    std::string rest = text.substr(end);
    while (!rest.empty()) {
        if (rest[0] == '.') {
            size_t n = 1;
            while (n < rest.size() && rest[n] != '_')
                ++n;
            const std::string components = rest.substr(1, n - 1);
            if (components.empty() || components.size() > 4)
                return Fail("bad swizzle in \"" + operand + "\"");
            swizzle = 0;
            // Missing components repeat the last one given: ".x" reads x four times, and ".xy"
            // becomes x y y y, which is 0x54.
            for (size_t i = 0; i < 4; ++i) {
                const int c = ComponentIndex(components[std::min(i, components.size() - 1)]);
                if (c < 0)
                    return Fail("bad swizzle in \"" + operand + "\"");
                swizzle |= uint32_t(c) << (2 * i);
            }
            rest = rest.substr(n);
            continue;
        }
        const struct {
            const char* mpSuffix;
            uint32_t mModifier;
        } suffixes[] = {{"_abs", eMod_Abs}, {"_bias", eMod_Bias}, {"_bx2", eMod_Sign}, {"_x2", eMod_X2}};
        bool matched = false;
        for (const auto& s : suffixes) {
            const size_t length = std::strlen(s.mpSuffix);
            // The suffix must end the text or be followed by a swizzle or another suffix, so
            // "_x2y" does not pass as "_x2".
            if (rest.compare(0, length, s.mpSuffix) == 0 &&
                (rest.size() == length || rest[length] == '.' || rest[length] == '_')) {
                if (modifier != eMod_None)
                    return Fail("two source modifiers in \"" + operand + "\"");
                modifier = s.mModifier;
                rest = rest.substr(length);
                matched = true;
                break;
            }
        }
        if (!matched)
            return Fail("cannot read \"" + operand + "\"");
    }
    // The complement is itself a modifier value and the token has room for one, so a sign or
    // suffix beside it is refused.
    if (complement) {
        if (modifier != eMod_None || negate)
            return Fail("\"1-\" takes no other modifier in \"" + operand + "\"");
        modifier = eMod_Comp;
    } else if (negate) {
        switch (modifier) {
        case eMod_None:
            modifier = eMod_Neg;
            break;
        case eMod_Bias:
            modifier = eMod_BiasNeg;
            break;
        case eMod_Sign:
            modifier = eMod_SignNeg;
            break;
        case eMod_X2:
            modifier = eMod_X2Neg;
            break;
        case eMod_Abs:
            modifier = eMod_AbsNeg;
            break;
        default:
            break;
        }
    }
    // For "c4[a0.x]" this gives 0xA0E42004 with the relative bit set, and the address token after
    // it is 0xB0000000.
    out.push_back(kParameterBit | TypeBits(type) | number | (relative ? kRelativeBit : 0u) |
                  swizzle << kSwizzleShift | modifier << kSourceModifierShift);
    if (relative) {
        // Shader model 1 vertex shaders had no address token; 2 and 3 follow the source with it.
        out.push_back(*relative);
    }
    return true;
}

} // namespace

// Each call has an assembler of its own, since the line count, version and tokens are never reset.
ShaderAssembly AssembleShader(const std::string& source) {
    Assembler assembler;
    return assembler.Run(source);
}
