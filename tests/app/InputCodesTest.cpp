// Input codes: virtual keys both ways, display names with the pad controls mapped onto them, and the
// platform input mapper's translation of pad codes into the generic codes.
#include "app/input/InputCodes.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInputMapper.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaMemberDescription.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cvtest {
namespace {

TEST(InputCodes, VirtualKeyConversion) {
    struct Case {
        uint32_t mVirtualKey;
        InputCode mCode;
    };
    const Case cases[] = {
        {1, 0x300}, {2, 0x301}, {4, 0x302}, {3, 0},     {223, 0xC0}, {0, 0},     {8, 8},     {10, 0},
        {13, 13},   {16, 16},   {20, 20},   {21, 0},    {27, 27},    {31, 0},    {32, 32},   {40, 40},
        {41, 0},    {42, 42},   {43, 0},    {44, 44},   {57, 57},    {58, 0},    {65, 65},   {91, 91},
        {93, 93},   {94, 0},    {96, 96},   {105, 105}, {106, 0},    {111, 0},   {112, 112}, {123, 123},
        {124, 0},   {144, 144}, {145, 145}, {146, 0},   {160, 160},  {183, 183}, {184, 0},   {186, 186},
        {192, 192}, {193, 0},   {219, 219}, {222, 222}, {226, 0},    {0x1FF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyToInputCode(c.mVirtualKey), c.mCode) << c.mVirtualKey;
}

// The way back: the Windows and application keys convert to their codes but not back; "Enter" and the
// OEM 8 key have no virtual key; the number pad's operators have none either.
TEST(InputCodes, InputCodeToVirtualKey) {
    struct Case {
        InputCode mCode;
        uint32_t mVirtualKey;
    };
    const Case cases[] = {
        {0x300, 1}, {0x301, 2}, {0x302, 4}, {0x303, 0},   {0x304, 0},  {91, 0},    {92, 0},
        {93, 0},    {90, 90},   {0x41, 65}, {0xC0, 0xC0}, {223, 0},    {0x100, 0}, {106, 0},
        {105, 105}, {8, 8},     {0, 0},     {-1, 0},      {0x1100, 0}, {222, 222},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputCodeToVirtualKey(c.mCode), c.mVirtualKey) << std::hex << c.mCode;
}

class InputCodeNames : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        PlatformInputMapper::CreateDefault();
    }
};

// Display names: the numbered runs, the named rows, the odd ones ("Delp"), and the pad controls listed
// after every code the platform table maps them onto, in table order. Pad codes have no name of their
// own here.
TEST_F(InputCodeNames, DisplayNames) {
    const std::pair<InputCode, const char*> cases[] = {
        {0x00, "None"},
        {0x2F, "Delp"},
        {0x30, "0"},
        {0x39, "9"},
        {0x41, "A"},
        {0x5A, "Z"},
        {0x60, "NumberPad 0"},
        {0x69, "NumberPad 9"},
        {0x6A, "NumberPad *"},
        {0x6C, " - UNKNOWN - "},
        {0x70, "F1"},
        {0x7B, "F12"},
        {0x7C, " - UNKNOWN - "},
        {0xC0, "Tilde"},
        {0x100, "Enter"},
        {0x200, "Button 0 (Xbox A, PS3 Cross)"},
        {0x202, "Button 2 (Xbox X, Wii 1, PS3 Square)"},
        {0x20B, "Button 11 (Xbox Right Stick, PS3 R3)"},
        {0x20C, "D-Pad Up (Xbox Up, Wii Up, PS3 Up)"},
        {0x20F, "D-Pad Left (Xbox Left, Wii Left, PS3 Left)"},
        {0x300, "Mouse Left Button (Xbox A, Wii A, PS3 Cross)"},
        {0x301, "Mouse Right Button (Xbox B, Wii B, PS3 Circle)"},
        {0x302, "Mouse Middle Button"},
        {0x304, "Mouse Double Left Button (IPhone Double Tap)"},
        {0x320, "Mouse Rollover"},
        {0x402, "Trigger move"},
        {0x519, "3-Touches Down"},
        {0x1100, " - UNKNOWN - "},
        {-1, " - UNKNOWN - "},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InputMapper::GetInputCodeName(code), name) << std::hex << code;
}

TEST_F(InputCodeNames, ControllerNames) {
    const std::pair<InputCode, const char*> cases[] = {
        {0x1100, "Xbox A"},        {0x1109, "Xbox Back"},
        {0x110F, "Xbox Down"},     {0x1205, "Wii -"},
        {0x120C, "Wii Z"},         {0x130B, "PS3 Select"},
        {0x1303, "PS3 Cross"},     {0x1400, "IPhone Double Tap"},
        {0x1110, " - UNKNOWN - "}, {0x300, " - UNKNOWN - "},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(InputMapper::GetControllerCodeName(code), name) << std::hex << code;
}

// A pad code queues one event per mapping, in table order (button code before mouse code); an unmapped
// code queues nothing. The rest of the event is carried over unchanged.
TEST_F(InputCodeNames, PlatformMapperTranslation) {
    const std::pair<InputCode, std::vector<InputCode>> cases[] = {
        {0x1100, {0x200, 0x300}}, {0x1200, {0x300}}, {0x1400, {0x304}},
        {0x1302, {0x201, 0x301}}, {0x110C, {0x20F}}, {0x1500, {}},
    };
    for (const auto& [controllerCode, expected] : cases) {
        InputMapper::ClearQueue();
        QueuePlatformInputEvent(controllerCode, eInputEnd, 0.25f, 0.5f, nullptr, 3, nullptr);
        const DCArray<InputMapper::RawEvent>& queue = InputMapper::GetQueue();
        std::vector<InputCode> queued;
        for (const InputMapper::RawEvent& e : queue) {
            queued.push_back(e.mKey);
            EXPECT_EQ(e.mType, eInputEnd);
            EXPECT_EQ(e.mX, 0.25f);
            EXPECT_EQ(e.mY, 0.5f);
            EXPECT_EQ(e.mController, 3);
        }
        EXPECT_EQ(queued, expected) << std::hex << controllerCode;
    }
}

// The table holds its 50 mappings pad by pad, and GetPlatformCodes empties its output first.
TEST_F(InputCodeNames, PlatformTableOrder) {
    const Ptr<PlatformInputMapper> mapper = PlatformInputMapper::Get();
    ASSERT_TRUE(mapper);
    ASSERT_EQ(mapper->GetMappings().GetSize(), PlatformInputMapper::kDefaultMappingCount);
    EXPECT_EQ(mapper->GetMappings()[0].mPlatformInputCode, 0x1100);
    EXPECT_EQ(mapper->GetMappings()[18].mPlatformInputCode, 0x1200);
    EXPECT_EQ(mapper->GetMappings()[31].mPlatformInputCode, 0x1303);
    EXPECT_EQ(mapper->GetMappings()[49].mPlatformInputCode, 0x1400);
    DArray<int> codes;
    codes.PushBack(99);
    mapper->GetPlatformCodes(0x300, codes);
    ASSERT_EQ(codes.GetSize(), 3);
    EXPECT_EQ(codes[0], 0x1100);
    EXPECT_EQ(codes[1], 0x1200);
    EXPECT_EQ(codes[2], 0x1303);
    // A new default table replaces the old one.
    mapper->AddMapping(0x1500, 0x41);
    PlatformInputMapper::CreateDefault();
    EXPECT_EQ(PlatformInputMapper::Get()->GetMappings().GetSize(), PlatformInputMapper::kDefaultMappingCount);
}

// The described members, in order, with the enumeration flag where the format has it: what ".imap"
// files and native input callbacks rely on.
TEST(InputCodes, TypeDescriptions) {
    struct Case {
        MetaClassDescription* mpType;
        std::vector<std::pair<std::string, bool>> mMembers; // name, enumeration flag
    };
    const Case cases[] = {
        {GetMetaClassDescription<InputMapper>(), {{"mName", false}, {"mMappedEvents", false}}},
        {GetMetaClassDescription<InputMapper::EventMapping>(),
         {{"mInputCode", true},
          {"mEvent", true},
          {"mScriptFunction", false},
          {"mControllerIndexOverride", false}}},
        {GetMetaClassDescription<InputMapper::RawEvent>(),
         {{"mKey", true},
          {"mType", true},
          {"mX", false},
          {"mY", false},
          {"mController", false},
          {"mIMAPFilter", false}}},
        {GetMetaClassDescription<PlatformInputMapper::EventMapping>(),
         {{"mPlatformInputCode", false}, {"mInputCode", false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, bool>> members;
        for (const MetaMemberDescription* m = c.mpType->mpFirstMember; m; m = m->mpNextMember)
            members.emplace_back(m->mpName, (m->mFlags & eMemberFlag_Enum) != 0);
        EXPECT_EQ(members, c.mMembers) << c.mpType->GetTypeName().StdString();
    }
    EXPECT_STREQ(GetMetaClassDescription<InputMapper>()->mpExt, "imap");
}

// The mapping array of ".imap" files: a container (flag 0x100) whose members are its base, its count and
// its capacity, with the container operations: serialise, check state, equivalence, text forms.
TEST(InputCodes, MappingArrayDescription) {
    MetaClassDescription* const array = GetMetaClassDescription<DCArray<InputMapper::EventMapping>>();
    EXPECT_NE(array->mFlags & 0x100u, 0u);
    std::vector<std::string> members;
    for (const MetaMemberDescription* m = array->mpFirstMember; m; m = m->mpNextMember)
        members.emplace_back(m->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"Baseclass_ContainerInterface", "mSize", "mCapacity"}));
    for (const int32_t op : {20, 15, 9, 10, 23})
        EXPECT_NE(array->GetOperation(op), nullptr) << "operation " << op;
    // The enumeration flag is 0x40 in the stored layout.
    const MetaMemberDescription* const code =
        GetMetaClassDescription<InputMapper::EventMapping>()->mpFirstMember;
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->mFlags & 0x40u, 0x40u);
}

} // namespace
} // namespace cvtest
