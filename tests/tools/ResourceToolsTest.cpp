// cvpack's mesh and texture commands: the demo's hero made from its texts reads back as the texts
// describe it and writes the same bytes again, in this process and in the executable alike; faulty
// texts fail with their line and leave no file.
#include "tools/PackTool.h"

#include "app/window/GameWindow_Native.h"
#include "foundation/CRC32.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "platform/Process.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "lang/Font.h"
#include "render/D3DMesh.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "tests/object/StreamTestSupport.h"
#include "tools/PackToolFiles.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "anim/Skeleton.h"
#include "scene/nav/WalkBoxes.h"
#include <string>
#include <vector>

namespace cvtest {
namespace {

// Generous: the sanitizer build starts slowly on a busy machine.
constexpr uint32_t kRunMilliseconds = 60000;

std::string DemoResource(const std::string& name) {
    return TestPath(CV_DEMO_RESOURCES) + "/" + name;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class ResourceTools : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        CreateWindowedDevice(platform::CapsProfileKind::eShaderModel3);
    }
    // The object written again as the tool writes its files (enciphered), through its description.
    template <class T> std::vector<uint8_t> WriteAgain(T& object) {
        PackToolOutput output;
        EXPECT_TRUE(
            WriteMetaFile("test", mTemp.Path() + "/again", &object, GetMetaClassDescription<T>(), output))
            << output.mErr;
        return Bytes(mTemp.ReadFile("again"));
    }
    // The command's file, made in the test's folder; empty when it failed.
    std::vector<uint8_t> Make(int (*make)(const std::string&, const std::string&, PackToolOutput&),
                              const std::string& source, const std::string& name) {
        PackToolOutput output;
        const int code = make(source, mTemp.Path() + "/" + name, output);
        EXPECT_EQ(code, ePackTool_Done) << output.mErr;
        EXPECT_EQ(output.mErr, "");
        return code == ePackTool_Done ? Bytes(mTemp.ReadFile(name)) : std::vector<uint8_t>();
    }
    TempDir mTemp;
};

std::vector<float> Floats(const C3VertexBuffer* b, int32_t slot, int32_t count) {
    std::vector<float> out(size_t(b->mNumVerts) * size_t(count));
    EXPECT_TRUE(const_cast<C3VertexBuffer*>(b)->ReadComponentFloats(out.data(), uint32_t(count) * 4,
                                                                    b->mNumVerts, slot));
    return out;
}

// The hero's mesh: two boxes of six quads, each quad four vertices of its own (every corner names
// another normal or texture coordinate): 48 vertices, 72 16-bit indices, two sets of 12 triangles
// using the texture of slot 0, skinned by one palette of the bones "body" and "head" (each vertex by its
// box's bone at full weight). The file reads back so and writes the same bytes again, which are always
// the same (their size and checksum pinned here: a change means the file format or the demo changed).
TEST_F(ResourceTools, HeroMeshReadsBackAsDescribed) {
    const std::vector<uint8_t> bytes = Make(MakeMeshFile, DemoResource("hero.d3dmesh.txt"), "hero.d3dmesh");
    ASSERT_FALSE(bytes.empty());
    D3DMesh mesh;
    ASSERT_TRUE(ReadDescribed(bytes, mesh));
    EXPECT_EQ(mesh.mName, String("hero.d3dmesh"));
    EXPECT_EQ(mesh.mVersion, 12);
    EXPECT_EQ(mesh.mFlags.mFlags,
              uint32_t(D3DMesh::eIsManualSort | D3DMesh::eHasIndexBuffer | D3DMesh::eHasPosStream |
                       D3DMesh::eHasNormStream | D3DMesh::eHasUV1Stream | D3DMesh::eHasBlendWeightStream |
                       D3DMesh::eHasBlendIdxStream | D3DMesh::eDeformable));
    ASSERT_EQ(mesh.mBonePalettes.GetSize(), 1);
    ASSERT_EQ(mesh.mBonePalettes[0].GetSize(), 2);
    EXPECT_EQ(mesh.mBonePalettes[0][0].mBoneName, Symbol("body"));
    EXPECT_EQ(mesh.mBonePalettes[0][1].mBoneName, Symbol("head"));
    EXPECT_EQ(mesh.mBonePalettes[0][0].mNumVerts, 24);
    EXPECT_EQ(mesh.mBonePalettes[0][1].mBoundingBox.mMax, Vector3(0.25f, 1.7f, 0.25f));
    ASSERT_EQ(mesh.mBoneData.GetSize(), 2);
    EXPECT_EQ(mesh.mBoneData[1].mBoneName, Symbol("head"));
    ASSERT_NE(mesh.GetIndexBuffer(), nullptr);
    EXPECT_EQ(mesh.GetIndexBuffer()->mFormat, C3IndexBuffer::kFormatIndex16);
    EXPECT_EQ(mesh.GetIndexBuffer()->mNumIndicies, 72);
    EXPECT_EQ(mesh.GetVertexCount(), 48);
    ASSERT_EQ(mesh.mTriangleSets.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        const D3DMesh::TriangleSet& set = mesh.mTriangleSets[i];
        EXPECT_EQ(set.mStartIndex, 36 * i);
        EXPECT_EQ(set.mNumPrimitives, 12);
        EXPECT_EQ(set.mMinVertIndex, 24 * i);
        EXPECT_EQ(set.mMaxVertIndex, 24 * i + 23);
        EXPECT_EQ(set.mTxIndex[0], 0);
        EXPECT_EQ(set.mTxIndex[1], -1);
        EXPECT_EQ(set.mBonePaletteIndex, 0);
    }
    EXPECT_EQ(mesh.mTriangleSets[1].mBoundingBox.mMin, Vector3(-0.25f, 1.2f, -0.25f));
    EXPECT_EQ(mesh.mBoundingBox.mMin, Vector3(-0.4f, 0.0f, -0.25f));
    EXPECT_EQ(mesh.mBoundingBox.mMax, Vector3(0.4f, 1.7f, 0.25f));
    ASSERT_EQ(mesh.mTextures[0].GetSize(), 1);
    EXPECT_EQ(mesh.mTextures[0][0].mName.GetObjectName(), String("hero.d3dtx"));
    EXPECT_EQ(mesh.mTextures[0][0].mNameSymbol, Symbol("hero"));
    // The first face's first corner, "2/1/1": position 2, the coat's lower left, facing back.
    const std::vector<float> p = Floats(mesh.GetStream(D3DMesh::eStreamPositions), eVertexSlot_Position, 3);
    const std::vector<float> n = Floats(mesh.GetStream(D3DMesh::eStreamNormals), eVertexSlot_Normal, 3);
    const std::vector<float> t = Floats(mesh.GetStream(D3DMesh::eStreamUV1), eVertexSlot_TexCoord0, 2);
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 3), (std::vector<float>{0.4f, 0.0f, -0.2f}));
    EXPECT_EQ(std::vector<float>(n.begin(), n.begin() + 3), (std::vector<float>{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(std::vector<float>(t.begin(), t.begin() + 2), (std::vector<float>{0.0f, 1.0f}));
    // The body's vertices by bone 0, the head's (from vertex 24 on) by bone 1.
    const std::vector<float> b =
        Floats(mesh.GetStream(D3DMesh::eStreamBlendIndices), eVertexSlot_BlendIndices, 1);
    ASSERT_EQ(b.size(), 48u);
    EXPECT_EQ(b[23], 0.0f);
    EXPECT_EQ(b[24], 1.0f);
    const std::vector<float> w =
        Floats(mesh.GetStream(D3DMesh::eStreamBlendWeights), eVertexSlot_BlendWeights, 1);
    EXPECT_EQ(w[0], 1.0f);

    EXPECT_EQ(WriteAgain(mesh), bytes);
    EXPECT_EQ(bytes.size(), 4123u);
    EXPECT_EQ(CRC32(0, bytes.data(), bytes.size()), 0xBA525FD1u);
}

// The hero's texture: 16 x 16 ARGB8 with its whole chain of 5 levels, opaque; level 0 holds the text's
// colours (blue, green, red, alpha a texel), each smaller level the rounded means of the one above.
TEST_F(ResourceTools, HeroTextureReadsBackAsDescribed) {
    const std::vector<uint8_t> bytes = Make(MakeTextureFile, DemoResource("hero.d3dtx.txt"), "hero.d3dtx");
    ASSERT_FALSE(bytes.empty());
    C3Texture texture;
    ASSERT_TRUE(ReadDescribed(bytes, texture));
    EXPECT_EQ(texture.mName, String("hero.d3dtx"));
    EXPECT_EQ(texture.mVersion, 3);
    EXPECT_EQ(texture.mSurfaceFormat, eSurface_ARGB8);
    EXPECT_EQ(texture.mWidth, 16u);
    EXPECT_EQ(texture.mHeight, 16u);
    EXPECT_EQ(texture.mNumMipLevels, 5u);
    EXPECT_EQ(texture.mNumMipLevelsLoaded, 5u);
    EXPECT_EQ(texture.mAlphaMode, eTxNoAlpha);
    EXPECT_EQ(texture.mColorMode, eTxColorFull);
    struct Texel {
        uint32_t mip;
        uint32_t x;
        uint32_t y;
        uint8_t bgra[4];
    };
    const Texel texels[] = {
        {0, 0, 0, {0x10, 0x30, 0x60, 0xFF}},  // hair "h" 603010
        {0, 4, 4, {0x20, 0x20, 0x20, 0xFF}},  // an eye
        {0, 7, 14, {0x40, 0xC0, 0xE0, 0xFF}}, // the belt "b" E0C040
        {1, 0, 4, {0xA0, 0x50, 0x30, 0xFF}},  // the coat "c" 3050A0, four alike
        {1, 0, 7, {0x70, 0x88, 0x88, 0xFF}},  // two of belt above two of coat: (40+40+A0+A0+2)/4 = 70
    };
    for (const Texel& c : texels) {
        const uint8_t* const data =
            static_cast<const uint8_t*>(texture.Lock({eSurface_Unknown, int32_t(c.mip), true, false}));
        ASSERT_NE(data, nullptr);
        const uint8_t* const texel = data + c.y * uint32_t(texture.GetLockContext().mPitch) + c.x * 4;
        EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), std::vector<uint8_t>(c.bgra, c.bgra + 4))
            << c.mip << " " << c.x << "," << c.y;
        texture.Unlock();
    }

    EXPECT_EQ(WriteAgain(texture), bytes);
    EXPECT_EQ(bytes.size(), 1631u);
    EXPECT_EQ(CRC32(0, bytes.data(), bytes.size()), 0xA895CF35u);
}

// The harbour's pieces and the lamplighter as their texts give them: the triangle sets with their
// texture (each a box of six faces, or fewer where a face is never seen: the deck has no underside, the
// water only its top, the hull no top or bottom, the boat's boards only their top), the texture names in
// the order given, and the bounding box. A piece whose sets lost their textures would draw untextured.
TEST_F(ResourceTools, HarbourMeshesReadBackAsDescribed) {
    struct Set {
        int32_t texture;
        int32_t triangles;
    };
    const struct {
        const char* name;
        std::vector<const char*> textures;
        std::vector<Set> sets;
        Vector3 min, max;
    } cases[] = {
        {"quay.d3dmesh",
         {"planks.d3dtx", "stone.d3dtx"},
         {{0, 10}, {1, 10}},
         {-4.5f, -0.4f, -2.0f},
         {4.5f, 0.25f, 6.0f}},
        {"water.d3dmesh", {"water.d3dtx"}, {{0, 2}}, {-24.0f, -0.6f, 6.0f}, {24.0f, -0.6f, 40.0f}},
        {"lamppost.d3dmesh",
         {"iron.d3dtx", "lantern.d3dtx"},
         {{0, 12}, {0, 12}, {0, 12}, {1, 12}},
         {-0.25f, 0.0f, -0.25f},
         {0.25f, 3.45f, 0.25f}},
        {"crates.d3dmesh",
         {"crate.d3dtx"},
         {{0, 12}, {0, 12}, {0, 12}},
         {-0.85f, 0.0f, -0.5f},
         {0.85f, 1.4f, 0.4f}},
        {"boat.d3dmesh",
         {"hull.d3dtx", "planks.d3dtx"},
         {{0, 8}, {1, 2}, {1, 10}},
         {-1.5f, -0.2f, -0.6f},
         {1.5f, 0.6f, 0.6f}},
        {"lamplighter.d3dmesh",
         {"lamplighter.d3dtx"},
         {{0, 12}, {0, 12}},
         {-0.4f, 0.0f, -0.25f},
         {0.4f, 1.7f, 0.25f}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes =
            Make(MakeMeshFile, DemoResource(std::string(c.name) + ".txt"), c.name);
        ASSERT_FALSE(bytes.empty()) << c.name;
        D3DMesh mesh;
        ASSERT_TRUE(ReadDescribed(bytes, mesh)) << c.name;
        ASSERT_EQ(mesh.mTextures[0].GetSize(), int32_t(c.textures.size())) << c.name;
        for (size_t t = 0; t < c.textures.size(); ++t)
            EXPECT_EQ(mesh.mTextures[0][int32_t(t)].mName.GetObjectName(), String(c.textures[t])) << c.name;
        ASSERT_EQ(mesh.mTriangleSets.GetSize(), int32_t(c.sets.size())) << c.name;
        for (size_t i = 0; i < c.sets.size(); ++i) {
            EXPECT_EQ(mesh.mTriangleSets[int32_t(i)].mTxIndex[0], c.sets[i].texture)
                << c.name << " set " << i;
            EXPECT_EQ(mesh.mTriangleSets[int32_t(i)].mNumPrimitives, c.sets[i].triangles)
                << c.name << " set " << i;
        }
        EXPECT_EQ(mesh.mBoundingBox.mMin, c.min) << c.name;
        EXPECT_EQ(mesh.mBoundingBox.mMax, c.max) << c.name;
    }
}

// The demo's lettering (sign and subtitles): height 12, scale 1, read as UTF-8, every printable ASCII
// character and the Latin-1 letters of French and German words with a glyph of its own, never the box
// that stands in for missing ones (a subtitle of boxes is what a font of a few capitals gave). Each glyph
// is a cell of 5 x 11 texels that advances 6; every glyph but the space draws texels (alpha 255) on the
// white page of 128 x 128, and the cell's texels are all either clear or opaque.
TEST_F(ResourceTools, SignFontCoversPrintableAsciiAndLatinLetters) {
    const std::vector<uint8_t> bytes = Make(MakeFontFile, DemoResource("sign.font.txt"), "sign.font");
    ASSERT_FALSE(bytes.empty());
    Font font;
    ASSERT_TRUE(ReadDescribed(bytes, font));
    EXPECT_EQ(font.mName, String("sign.font"));
    EXPECT_EQ(font.mHeight, 12.0f);
    EXPECT_EQ(font.mFontScale, 1.0f);
    EXPECT_TRUE(font.mbUnicode);
    ASSERT_EQ(font.mTexturePages.size(), 1u);
    C3Texture& page = *font.mTexturePages[0];
    EXPECT_EQ(page.mWidth, 128u);
    EXPECT_EQ(page.mHeight, 128u);
    EXPECT_EQ(page.mNumMipLevels, 1u);
    std::vector<uint32_t> codes;
    for (uint32_t code = 32; code <= 126; ++code)
        codes.push_back(code);
    // A grave, A acute ... u circumflex, u diaeresis: the accented letters, C and N with their marks, sharp
    // s.
    for (const uint32_t code :
         {0xC0u, 0xC1u, 0xC2u, 0xC4u, 0xC7u, 0xC8u, 0xC9u, 0xCAu, 0xCBu, 0xCDu, 0xCEu, 0xCFu, 0xD1u, 0xD3u,
          0xD4u, 0xD6u, 0xD9u, 0xDAu, 0xDBu, 0xDCu, 0xDFu, 0xE0u, 0xE1u, 0xE2u, 0xE4u, 0xE7u, 0xE8u, 0xE9u,
          0xEAu, 0xEBu, 0xEDu, 0xEEu, 0xEFu, 0xF1u, 0xF3u, 0xF4u, 0xF6u, 0xF9u, 0xFAu, 0xFBu, 0xFCu})
        codes.push_back(code);
    EXPECT_EQ(font.mGlyphInfo.size(), codes.size() + 1) << "and the box";
    const Font::GlyphInfo* const box = font.GetGlyph(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(font.GetGlyph(0x263A), box) << "a smiley falls back to the box";
    const uint8_t* const data = static_cast<const uint8_t*>(page.Lock({eSurface_Unknown, 0, true, false}));
    ASSERT_NE(data, nullptr);
    const uint32_t pitch = uint32_t(page.GetLockContext().mPitch);
    for (const uint32_t code : codes) {
        const Font::GlyphInfo* const g = font.GetGlyph(code);
        ASSERT_NE(g, nullptr) << code;
        EXPECT_NE(g, box) << code;
        EXPECT_EQ(g->mWidth, 5.0f) << code;
        EXPECT_EQ(g->mHeight, 11.0f) << code;
        EXPECT_EQ(g->mXAdvance, 6.0f) << code;
        const uint32_t left = uint32_t(g->mGlyph.left * 128.0f), top = uint32_t(g->mGlyph.top * 128.0f);
        EXPECT_EQ(uint32_t(g->mGlyph.right * 128.0f), left + 5) << code;
        EXPECT_EQ(uint32_t(g->mGlyph.bottom * 128.0f), top + 11) << code;
        int drawn = 0;
        for (uint32_t y = top; y < top + 11; ++y) {
            for (uint32_t x = left; x < left + 5; ++x) {
                const uint8_t* const texel = data + y * pitch + x * 4;
                EXPECT_TRUE(texel[3] == 0 || texel[3] == 0xFF) << code;
                EXPECT_EQ(std::vector<uint8_t>(texel, texel + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
                drawn += texel[3] == 0xFF ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn == 0, code == 32) << code << " draws " << drawn << " texels";
    }
    page.Unlock();
    // Letters that differ only by their marks draw differently: e, e acute, e grave, e circumflex.
    EXPECT_NE(font.GetGlyph('e')->mGlyph.left, font.GetGlyph(0xE9)->mGlyph.left);
    EXPECT_EQ(WriteAgain(font), bytes);
}

// A font text with one faulty line fails with the line's number and reason, and makes no file.
TEST_F(ResourceTools, FaultyFontTextsFailWithTheirLine) {
    std::string rows;
    for (int i = 0; i < 8; ++i)
        rows += "row aaaaaaaa\n";
    const std::string page = "size 8 8\ncolor a FFFFFF\n" + rows;
    const struct {
        std::string mText;
        const char* mError;
    } cases[] = {
        {"height 0\n", "1: not \"height <number above 0>\""},
        {"scale -1\n", "1: not \"scale <number above 0>\""},
        {"unicode yes\n", "1: not \"unicode true\" or \"unicode false\""},
        {"glyph 65 0 0 5\n",
         "1: not \"glyph <code> <x> <y> <width> <height> <x offset> <y offset> <x advance>\""},
        {"glyph -1 0 0 5 7 0 0 6\n",
         "1: not \"glyph <code> <x> <y> <width> <height> <x offset> <y offset> <x advance>\""},
        {"glyph 65 0 0 5 7 0 0 6\nglyph 65 0 0 5 7 0 0 6\n", "2: the glyph 65 is given twice"},
        {"kerning 1\n",
         "1: unknown line \"kerning\" (font, height, scale, unicode, glyph, or a picture line)"},
        {"row aa\n", "1: a row before the size"},
        {page + "glyph 65 0 0 5 7 0 0 6\n", " the font needs its height"},
        {"height 8\nglyph 65 6 0 5 7 0 0 6\n" + page, " the glyph 65 lies outside the picture"},
        {"height 8\nsize 8 8\ncolor a FFFFFF\n", " the picture needs its size and 8 rows"},
    };
    for (const auto& c : cases) {
        const std::string source = mTemp.WriteFile("faulty.txt", c.mText);
        const std::string target = mTemp.Path() + "/faulty.font";
        PackToolOutput output;
        EXPECT_EQ(MakeFontFile(source, target, output), ePackTool_Failed) << c.mText;
        EXPECT_EQ(output.mErr, source + ":" + c.mError + "\n") << c.mText;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.mText;
    }
}

// The executable, on a device of its own, makes the same bytes as the commands run here.
TEST_F(ResourceTools, ExecutableMakesTheSameBytes) {
    const struct {
        const char* mCommand;
        const char* mName;
        int (*mMake)(const std::string&, const std::string&, PackToolOutput&);
    } cases[] = {{"mesh", "hero.d3dmesh", MakeMeshFile},
                 {"texture", "hero.d3dtx", MakeTextureFile},
                 {"font", "sign.font", MakeFontFile}};
    for (const auto& c : cases) {
        const std::string source = DemoResource(std::string(c.mName) + ".txt");
        const std::vector<uint8_t> here = Make(c.mMake, source, c.mName);
        std::filesystem::create_directories(mTemp.Path() + "/exe");
        platform::ChildProcess child;
        ASSERT_TRUE(
            child.Start("/bin/sh",
                        {"-c", "exec \"$0\" \"$@\" >\"$CV_TEST_OUT\" 2>&1", TestPath(CV_PACK_EXECUTABLE),
                         c.mCommand, source, mTemp.Path() + "/exe/" + c.mName},
                        {{"CV_TEST_OUT", mTemp.Path() + "/out.txt"}}));
        int code = -1;
        ASSERT_TRUE(child.Wait(kRunMilliseconds, code));
        EXPECT_EQ(code, ePackTool_Done) << mTemp.ReadFile("out.txt");
        EXPECT_EQ(Bytes(mTemp.ReadFile(std::string("exe/") + c.mName)), here) << c.mCommand;
    }
}

// A text with one faulty line fails with the line's number and reason, and makes no file.
TEST_F(ResourceTools, FaultyTextsFailWithTheirLine) {
    const std::string mesh = "texture 0 a.d3dtx\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    const std::string texture = "size 2 1\ncolor a 102030\n";
    struct Case {
        bool mbMesh;
        std::string mText;
        const char* mError; // after "<source>:"
    };
    const Case cases[] = {
        {true, mesh + "f 1 2 4\n", "7: the corner 4 names an element not given before it"},
        {true, mesh + "f 1 2\n", "7: a face needs three corners"},
        {true, mesh + "f 1/1/1 2/1/1 3/1\n",
         "7: the corner 3/1 gives other parts than the corners before it"},
        {true, mesh + "f 1/1/1/1 2 3\n", "7: the corner 1/1/1/1 has more than three parts"},
        {true, mesh + "f /1/1 2 3\n", "7: the corner /1/1 has no position"},
        {true, mesh + "set 0=1\n", "7: no texture 1 in slot 0"},
        {true, mesh + "set 11=0\n", "7: no texture 0 in slot 11"},
        {true, "texture 11 a.d3dtx\n", "1: not \"texture <slot 0 to 10> <texture name>\""},
        {true, "v 1 nan 0\n", "1: not three finite numbers: 1 nan 0"},
        {true, "vt 1\n", "1: not two finite numbers: 1"},
        {true, "g body\n", "1: unknown line \"g\" (name, texture, bone, v, vt, vn, set or f)"},
        {true, "bone\n", "1: not \"bone <bone name>\""},
        {true, mesh, " no faces"},
        {false, texture + "row ab\n", "3: the character \"b\" is no colour of the palette"},
        {false, texture + "row aaa\n", "3: not \"row\" and 2 characters"},
        {false, texture + "row aa\nrow aa\n", "4: more than 1 rows"},
        {false, texture + "color a 000000\n", "3: the colour \"a\" is given twice"},
        {false, texture + "color x 12345\n", "3: not \"color <character> <RRGGBB or RRGGBBAA>\""},
        {false, "row aa\n", "1: a row before the size"},
        {false, "size 0 4\n", "1: not \"size <width> <height>\", each 1 to 4096"},
        {false, "size 4097 1\n", "1: not \"size <width> <height>\", each 1 to 4096"},
        {false, texture + "mips 0\n", "3: not \"mips <count of 1 or more>\""},
        {false, texture + "mips 3\nrow aa\n", " more mip levels than the size has (2)"},
        {false, texture, " the picture needs its size and 1 rows"},
    };
    for (const Case& c : cases) {
        const std::string source = mTemp.WriteFile("faulty.txt", c.mText);
        const std::string target = mTemp.Path() + "/faulty.out";
        PackToolOutput output;
        EXPECT_EQ((c.mbMesh ? MakeMeshFile : MakeTextureFile)(source, target, output), ePackTool_Failed)
            << c.mText;
        EXPECT_EQ(output.mErr, source + ":" + c.mError + "\n") << c.mText;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.mText;
    }
}

// The hero's skeleton: "body" at the hero's feet, "head" 1.2 above it and the two feet, read back as written
// and writing the same bytes again.
TEST_F(ResourceTools, HeroSkeletonReadsBackAsDescribed) {
    const std::vector<uint8_t> bytes = Make(MakeSkeletonFile, DemoResource("hero.skl.txt"), "hero.skl");
    ASSERT_FALSE(bytes.empty());
    Skeleton skeleton;
    ASSERT_TRUE(ReadDescribed(bytes, skeleton));
    ASSERT_EQ(skeleton.mEntries.GetSize(), 4);
    EXPECT_EQ(skeleton.mEntries[0].mJointName, Symbol("body"));
    EXPECT_EQ(skeleton.mEntries[0].mParentIndex, -1);
    EXPECT_EQ(skeleton.mEntries[1].mJointName, Symbol("head"));
    EXPECT_EQ(skeleton.mEntries[1].mParentName, Symbol("body"));
    EXPECT_EQ(skeleton.mEntries[1].mParentIndex, 0);
    EXPECT_EQ(skeleton.mEntries[1].mLocalPos, Vector3(0.0f, 1.2f, 0.0f));
    // The feet, 0.2 to either side of the body at the ground.
    EXPECT_EQ(skeleton.mEntries[2].mJointName, Symbol("footL"));
    EXPECT_EQ(skeleton.mEntries[2].mParentIndex, 0);
    EXPECT_EQ(skeleton.mEntries[2].mLocalPos, Vector3(0.2f, 0.0f, 0.0f));
    EXPECT_EQ(skeleton.mEntries[3].mJointName, Symbol("footR"));
    EXPECT_EQ(skeleton.mEntries[3].mLocalPos, Vector3(-0.2f, 0.0f, 0.0f));
    EXPECT_EQ(WriteAgain(skeleton), bytes);
}

TEST_F(ResourceTools, FaultySkeletonTextsFailWithTheirLine) {
    const struct {
        const char* mText;
        const char* mError; // after "<source>:"
    } cases[] = {
        {"bone a - 0 0\n", "1: not \"bone <name> <parent or -> <x> <y> <z>\""},
        {"joint a - 0 0 0\n", "1: not \"bone <name> <parent or -> <x> <y> <z>\""},
        {"bone a b 0 0 0\n", "1: the parent b is not a bone given before"},
        {"bone a - 0 0 0\nbone a - 1 0 0\n", "2: a second bone named a"},
        {"bone a - 0 inf 0\n", "1: not three finite numbers for the position"},
        {"# nothing\n", " no bones"},
    };
    for (const auto& c : cases) {
        const std::string source = mTemp.WriteFile("faulty.txt", c.mText);
        const std::string target = mTemp.Path() + "/faulty.skl";
        PackToolOutput output;
        EXPECT_EQ(MakeSkeletonFile(source, target, output), ePackTool_Failed) << c.mText;
        EXPECT_EQ(output.mErr, source + ":" + c.mError + "\n") << c.mText;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.mText;
    }
}

// The demo's quay: nine vertices, four triangles and two quads in the file; read back the quads are two
// triangles each after the file's own, eight in all over the same vertices, and writing again gives the
// same bytes as the loaded form.
TEST_F(ResourceTools, DemoWalkBoxesReadBackAsDescribed) {
    const std::vector<uint8_t> bytes = Make(MakeWalkBoxesFile, DemoResource("demo.wbox.txt"), "demo.wbox");
    ASSERT_FALSE(bytes.empty());
    WalkBoxes walkBoxes;
    ASSERT_TRUE(ReadDescribed(bytes, walkBoxes));
    ASSERT_EQ(walkBoxes.GetTriCount(), 8);
    EXPECT_EQ(walkBoxes.mVerts.GetSize(), 9);
    EXPECT_EQ(walkBoxes.mVerts[4].mPos, Vector3(0, 0, 2));
    const int corners[8][3] = {{0, 3, 1}, {1, 3, 4}, {1, 4, 2}, {2, 4, 5},
                               {3, 6, 4}, {7, 4, 6}, {4, 7, 5}, {8, 5, 7}};
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(walkBoxes.mTris[t].mVerts[i], corners[t][i]) << t << " " << i;
    EXPECT_TRUE(walkBoxes.mQuads.IsEmpty());
    // The hero's start (0, 0, 2) stands on the quay.
    EXPECT_GE(walkBoxes.FindNearestTri(Vector3(0, 0, 2)), 0);
}

// A disabled triangle keeps its flag, and the name line names the resource.
TEST_F(ResourceTools, WalkBoxesTextFlagsAndName) {
    const std::string source = mTemp.WriteFile(
        "floor.txt", "name pier.wbox\nvert 0 0 0\nvert 0 0 1\nvert 1 0 0\ntri 0 1 2 disabled\n");
    const std::vector<uint8_t> bytes = Make(MakeWalkBoxesFile, source, "floor.wbox");
    WalkBoxes walkBoxes;
    ASSERT_TRUE(ReadDescribed(bytes, walkBoxes));
    ASSERT_EQ(walkBoxes.GetTriCount(), 1);
    EXPECT_TRUE(walkBoxes.HasFlag(0, WalkBoxes::kTriDisabled));
}

TEST_F(ResourceTools, FaultyWalkBoxesTextsFailWithTheirLine) {
    const char* const kWrongLine = "not \"vert <x> <y> <z>\", \"tri <a> <b> <c> [disabled]\", \"quad <a> <b> "
                                   "<c> <d>\" or \"name <name>\"";
    const struct {
        const char* mText;
        std::string mError; // after "<source>:"
    } cases[] = {
        {"vert 0 0\n", std::string("1: ") + kWrongLine},
        {"vert 0 nan 0\n", "1: not three finite numbers for the vertex"},
        {"vert 0 0 0\ntri 0 0 -1\n", "2: not three vertex numbers from 0"},
        {"vert 0 0 0\ntri 0 0 0 hidden\n", std::string("2: ") + kWrongLine},
        {"quad 0 1 2\n", std::string("1: ") + kWrongLine},
        {"vert 0 0 0\nvert 1 0 0\nvert 0 0 1\ntri 0 1 3\n", " triangle 0 names a vertex past the 3 given"},
        {"vert 0 0 0\nquad 0 0 0 1\n", " quad 0 names a vertex past the 1 given"},
        {"vert 0 0 0\n", " no triangles or quads"},
    };
    for (const auto& c : cases) {
        const std::string source = mTemp.WriteFile("faulty.txt", c.mText);
        const std::string target = mTemp.Path() + "/faulty.wbox";
        PackToolOutput output;
        EXPECT_EQ(MakeWalkBoxesFile(source, target, output), ePackTool_Failed) << c.mText;
        EXPECT_EQ(output.mErr, source + ":" + c.mError + "\n") << c.mText;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.mText;
    }
}

} // namespace
} // namespace cvtest
