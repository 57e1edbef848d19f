// cvpack: a folder packed in every form lists and extracts to the same bytes, scripts go to and from
// their enciphered form, property sets are made from text, damaged archives and unusable command lines end
// with a reason and their exit code, and refused packs leave no archive behind.
#include "tools/PackTool.h"

#include "platform/Process.h"
#include "foundation/Color.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "anim/AnimOrChore.h"
#include "audio/SoundData.h"
#include "dialog/DialogResource.h"
#include "dialog/Dlg.h"
#include "object/MetaContainers.h"
#include "lang/Font.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptFileCipher.h"
#include "script/ScriptTypeGlue.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

// Generous: the sanitizer build starts slowly on a busy machine.
constexpr uint32_t kRunMilliseconds = 60000;

// Builds repeatable text that compresses well, since it repeats eight short words. The seed steps
// through a linear congruential generator that wraps at 32 bits, and three bits from bit 16 upward
// pick the word. The same size and seed give the same bytes on each run, so tests can compare
// against a second call or a stored copy.
std::string TextLike(size_t bytes, uint32_t seed) {
    static const char* const kWords[] = {"the ",   "lantern ", "by ",     "the ",
                                         "door\n", "opens ",   "slowly ", "7 "};
    std::string out;
    while (out.size() < bytes) {
        seed = seed * 1664525u + 1013904223u;
        out += kWords[(seed >> 16) % 8];
    }
    // The loop stops at or past the wanted size, so the last word may be cut here; a size of 0
    // skips the loop and gives an empty string.
    out.resize(bytes);
    return out;
}

// Builds repeatable bytes with hardly any pattern, the opposite of TextLike, so chunked archives
// are also tried on data that does not shrink.
std::string Noise(size_t bytes, uint32_t seed) {
    std::string out(bytes, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator that wraps at a power of two
        // repeat after very few steps; the lowest bit merely alternates here.
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// Takes the script by value and enciphers that copy in place, so the caller's text stays plain.
// The length does not change. As an expected value it shows that the tool applied this same cipher
// to the whole script; it is no independent check of the cipher itself.
std::string Enciphered(std::string bytes) {
    EncipherScriptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

int CvPack(const std::vector<std::string>& args, PackToolOutput& output) {
    return RunPackTool(args, output);
}

// For steps where the exit code is enough: the messages are dropped, so a failure here shows no
// reason. Use the other overload when a test must look at mOut or mErr.
int CvPack(const std::vector<std::string>& args) {
    PackToolOutput output;
    return RunPackTool(args, output);
}

// A game maker's folder: text and noise across chunks, sub-folders, a script, a hidden file.
struct SourceFolder {
    // Has to stay the first member: members are initialised in the order they are declared, and
    // mFolder builds its path from mTemp.
    cvtest::TempDir mTemp;
    std::string mFolder = mTemp.Path() + "/data";
    // Entry name -> the bytes extract gives back.
    std::map<std::string, std::string> mEntries;
    // Kept out of mEntries because its entry depends on the pack: boot.lua as it stands, or
    // boot.lenc in enciphered form with --lenc. A test that compares whole archives adds the entry
    // itself.
    std::string mScript = "-- the lamp\nprint('lit')\n";

    // The paths mix letter case and folder depth on purpose, because an entry's name is the
    // lower-case file name without its folders: "sub/deeper/story.txt" becomes "story.txt" and
    // "Readme.TXT" becomes "readme.txt". The empty file checks that an entry of size 0 survives
    // the round trip.
    SourceFolder() {
        Add("Readme.TXT", "readme.txt", "a game's readme\n");
        Add("sub/noise.bin", "noise.bin", Noise(200000, 1));
        Add("sub/deeper/story.txt", "story.txt", TextLike(150000, 2));
        Add("empty.dat", "empty.dat", "");
        mTemp.WriteFile("data/.hidden", "never packed");
        mTemp.WriteFile("data/Boot.lua", mScript);
    }
    // Writes the file and records what extraction should give back, in one step so that the two
    // cannot drift apart. The caller spells out the entry name instead of having it derived from
    // the path, so the tool's naming rule is checked against a fixed answer.
    void Add(const std::string& path, const std::string& entry, const std::string& bytes) {
        mTemp.WriteFile("data/" + path, bytes);
        mEntries[entry] = bytes;
    }
    // Lies in "out", beside the packed folder and not in it, since a pack into its own source
    // folder is refused. The tests also count the files in "out", which therefore has to hold
    // nothing but the archive.
    std::string Archive() const { return mTemp.Path() + "/out/game.cvarch"; }
};

// Each form of archive gives back what was packed: the listing names every entry with its size, and
// extraction writes each entry's bytes unchanged (a script as its enciphered form, or with --lua as
// the plain script again).
TEST(PackTool, EveryFormExtractsTheSameBytes) {
    struct Case {
        std::vector<std::string> mOptions;
        const char* mForm; // as the listing says it
    };
    // The chunk counts follow from the folder's contents: 16 + 200000 + 150000 + 0 + 25 script
    // bytes make 350041, which round up to 6 chunks of 65536 bytes or 342 chunks of 1024. Changing
    // a file in SourceFolder can change these numbers. They hold with --lenc too, because
    // enciphering keeps a script's length.
    const Case cases[] = {
        {{}, "version 9, plain data, not enciphered"},
        {{"--encipher"}, "version 9, plain data, enciphered"},
        {{"--chunked"}, "version 9, 6 chunks of 64 KiB, not enciphered"},
        {{"--chunked", "--encipher", "--chunk-size", "1"}, "version 9, 342 chunks of 1 KiB, enciphered"},
    };
    for (const Case& c : cases) {
        for (const bool scripts : {false, true}) {
            SCOPED_TRACE(c.mForm + std::string(scripts ? " with --lenc" : ""));
            // A new folder for each round, so the file counts further down are not disturbed by
            // what an earlier round packed or extracted.
            SourceFolder source;
            std::vector<std::string> args = {"pack"};
            args.insert(args.end(), c.mOptions.begin(), c.mOptions.end());
            if (scripts)
                args.push_back("--lenc");
            // The two paths go last, after the options of the case and --lenc.
            args.insert(args.end(), {source.mFolder, source.Archive()});
            PackToolOutput packed;
            ASSERT_EQ(CvPack(args, packed), ePackTool_Done) << packed.mErr;
            EXPECT_EQ(packed.mErr, "");

            std::map<std::string, std::string> expected = source.mEntries;
            // The fifth entry. Its name and its bytes change together: with --lenc the archive
            // holds boot.lenc in enciphered form, without it boot.lua unchanged.
            expected[scripts ? "boot.lenc" : "boot.lua"] =
                scripts ? Enciphered(source.mScript) : source.mScript;

            std::vector<ArchiveListing> listed;
            std::string summary;
            PackToolOutput listOutput;
            ASSERT_EQ(ListArchive(source.Archive(), listed, summary, listOutput), ePackTool_Done)
                << listOutput.mErr;
            // Five entries are the four of mEntries and the script. The hidden file would make a
            // sixth if it were packed.
            EXPECT_EQ(summary, source.Archive() + ": " + c.mForm + ", 5 entries");
            // Has to be an ASSERT: the loop below steps through expected beside the listing, and
            // with more listed entries than expected ones it would run past the map's end.
            ASSERT_EQ(listed.size(), expected.size());
            // The map is sorted by name, so walking both side by side also demands that the
            // archive lists its entries in that order, boot first and story.txt last.
            auto it = expected.begin();
            for (const ArchiveListing& entry : listed) {
                EXPECT_EQ(entry.mName, it->first);
                EXPECT_EQ(entry.mSize, static_cast<int32_t>(it->second.size())) << entry.mName;
                ++it;
            }

            const std::string out = source.mTemp.Path() + "/extracted";
            ASSERT_EQ(CvPack({"extract", source.Archive(), out}), ePackTool_Done);
            for (const auto& [name, bytes] : expected)
                EXPECT_EQ(source.mTemp.ReadFile("extracted/" + name), bytes) << name;
            // The iterator does not go into sub-folders, and a folder would count as one item.
            // Five items, all found by name above, mean that the files from "sub" and "sub/deeper"
            // came out side by side and nothing else was written.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 5);

            if (scripts) {
                // Goes to a folder of its own, "extracted-plain", so the boot.lenc written by the
                // extraction above cannot be mistaken for output of this one.
                ASSERT_EQ(CvPack({"extract", "--lua", source.Archive(), out + "-plain"}), ePackTool_Done);
                EXPECT_EQ(source.mTemp.ReadFile("extracted-plain/boot.lua"), source.mScript);
                EXPECT_FALSE(std::filesystem::exists(out + "-plain/boot.lenc"));
            }
            // The writer's temporary files are gone.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(source.mTemp.Path() + "/out"), {}),
                      1);
        }
    }
}

// Packing again replaces the archive, whatever the file held before.
TEST(PackTool, PackingReplacesAnOldFile) {
    SourceFolder source;
    // The old content is no archive, so a pack that tried to read or extend the file instead of
    // replacing it would fail here.
    source.mTemp.WriteFile("out/game.cvarch", "not an archive at all");
    ASSERT_EQ(CvPack({"pack", "--chunked", source.mFolder, source.Archive()}), ePackTool_Done);
    ASSERT_EQ(CvPack({"extract", source.Archive(), source.mTemp.Path() + "/x"}), ePackTool_Done);
    // Noise hardly compresses and spans several chunks, so leftover or misplaced bytes would show
    // in the comparison.
    EXPECT_EQ(source.mTemp.ReadFile("x/noise.bin"), source.mEntries["noise.bin"]);
}

// A pack that cannot be made says why and leaves no archive: two files that would share an entry
// name (names are found without regard to case), an archive inside the folder it packs, no folder.
TEST(PackTool, RefusedPacksSayWhyAndLeaveNoArchive) {
    struct Case {
        const char* mExtraFile; // written below the folder first
        const char* mFolder;    // below the temporary folder
        const char* mArchive;
        const char* mReason;
    };
    // In the first case the extra "sub/README.txt" and the folder's own "Readme.TXT" both become
    // "readme.txt". In the second the archive's parent folder "sub" exists, so the refusal comes
    // from the place chosen and not from a path that cannot be written.
    const Case cases[] = {
        {"data/sub/README.txt", "data", "out/game.cvarch", "would be the entry \"readme.txt\""},
        {nullptr, "data", "data/sub/game.cvarch", "may not lie in the folder it packs"},
        {nullptr, "missing", "out/game.cvarch", "not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mReason);
        SourceFolder source;
        // A null mExtraFile means that the case needs no more than the standard folder.
        if (c.mExtraFile)
            source.mTemp.WriteFile(c.mExtraFile, "another readme");
        const std::string archive = source.mTemp.Path() + "/" + c.mArchive;
        PackToolOutput output;
        EXPECT_EQ(CvPack({"pack", source.mTemp.Path() + "/" + c.mFolder, archive}, output), ePackTool_Failed);
        EXPECT_NE(output.mErr.find(c.mReason), std::string::npos) << output.mErr;
        // Checked even where the pack fails for its source, since a half-made archive could later
        // be taken for a good one.
        EXPECT_FALSE(std::filesystem::exists(archive));
    }
}

// Damaged archives end list and extract with 1 and a reason: nothing is read past what the file
// holds. A damaged header or table fails both; a damaged compressed chunk fails the extraction that
// needs it while the table still lists.
TEST(PackTool, DamagedArchivesFailCleanly) {
    struct Case {
        const char* mName;
        std::string (*mDamage)(const std::string& archive);
        int mListExit;
        int mExtractExit;
    };
    // Each entry turns the good archive's bytes into the damaged file; the first two ignore them.
    // The numbers after the function are the exit codes of list and extract. The last case is the
    // one where they differ, 0 and 1.
    const Case cases[] = {
        {"not an archive", [](const std::string&) { return Noise(3000, 7); }, 1, 1},
        {"empty file", [](const std::string&) { return std::string(); }, 1, 1},
        {"cut in half", [](const std::string& a) { return a.substr(0, a.size() / 2); }, 1, 1},
        {"cut inside its header", [](const std::string& a) { return a.substr(0, 20); }, 1, 1},
        {"a chunk overwritten",
         [](const std::string& a) {
             std::string damaged = a;
             // Overwrites 1000 bytes, from 2000 before the end to 1000 before it. The length stays
             // the same, so the fault lies in the content and not in a missing tail. The archive
             // must be at least 2000 bytes long, or the first iterator would lie before its start;
             // keep that in mind when shrinking the packed text.
             std::fill(damaged.end() - 2000, damaged.end() - 1000, '\x55');
             return damaged;
         },
         0, 1},
    };
    SourceFolder source;
    // A folder beside "data" with a single text. Its 300000 bytes take five chunks of 64 KiB, and
    // extraction has to read all of them, so damage in one chunk is bound to be met.
    source.mTemp.WriteFile("text/story.txt", TextLike(300000, 3));
    const std::string good = source.mTemp.Path() + "/good.cvarch";
    ASSERT_EQ(CvPack({"pack", "--chunked", "--encipher", source.mTemp.Path() + "/text", good}),
              ePackTool_Done);
    // Read once and handed to each case, so every damage starts from the good archive and does not
    // add to the one before.
    const std::string goodBytes = source.mTemp.ReadFile("good.cvarch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string damaged = source.mTemp.WriteFile("damaged.cvarch", c.mDamage(goodBytes));
        PackToolOutput listed;
        EXPECT_EQ(CvPack({"list", damaged}, listed), c.mListExit);
        // The case that still lists has no reason to look for; the others must name the archive at
        // fault.
        if (c.mListExit != 0) {
            EXPECT_NE(listed.mErr.find("damaged.cvarch"), std::string::npos) << listed.mErr;
        }
        PackToolOutput extracted;
        EXPECT_EQ(CvPack({"extract", damaged, source.mTemp.Path() + "/x"}, extracted), c.mExtractExit);
        // Checked without a condition, because all the cases fail to extract, the one with the
        // sound table included.
        EXPECT_NE(extracted.mErr.find("damaged.cvarch"), std::string::npos) << extracted.mErr;
    }
    // A path with no file behind it has a reason of its own, apart from those for damaged content.
    PackToolOutput missing;
    EXPECT_EQ(CvPack({"list", source.mTemp.Path() + "/none.cvarch"}, missing), ePackTool_Failed);
    EXPECT_NE(missing.mErr.find("no such archive"), std::string::npos);
}

// A script and its enciphered form: the whole 8-byte blocks change, the tail after them stays, and
// deciphering gives the script back. Without a target the extension is swapped beside the source.
TEST(PackTool, ScriptsGoToTheirEncipheredFormAndBack) {
    cvtest::TempDir temp;
    const std::string script = "print('the lamp is lit')\n-- a tail after the last whole block\n";
    // Guards the test's own text. It is 62 bytes long, seven blocks of 8 and a tail of 6. If an
    // edit made the length a multiple of 8, the tail check below would compare two empty strings
    // and prove nothing.
    ASSERT_NE(script.size() % 8, 0u);
    const std::string source = temp.WriteFile("Lamp.lua", script);
    ASSERT_EQ(CvPack({"encipher", source}), ePackTool_Done);
    const std::string enciphered = temp.ReadFile("Lamp.lenc");
    ASSERT_EQ(enciphered.size(), script.size());
    // Whole-number division drops the rest: 62 / 8 * 8 = 56. Bytes 0 to 55 must change, and the
    // last six, "block" and its line end, must stay as they are.
    const size_t whole = script.size() / 8 * 8;
    EXPECT_NE(enciphered.substr(0, whole), script.substr(0, whole));
    EXPECT_EQ(enciphered.substr(whole), script.substr(whole));
    EXPECT_EQ(enciphered, Enciphered(script));

    // Without this, the Lamp.lua read below could be the original file, and the check would pass
    // even if decipher wrote nothing.
    std::filesystem::remove(source);
    ASSERT_EQ(CvPack({"decipher", temp.Path() + "/Lamp.lenc"}), ePackTool_Done);
    EXPECT_EQ(temp.ReadFile("Lamp.lua"), script);
    // A target given by name is used as it stands, whatever its extension.
    ASSERT_EQ(CvPack({"decipher", temp.Path() + "/Lamp.lenc", temp.Path() + "/other.txt"}), ePackTool_Done);
    EXPECT_EQ(temp.ReadFile("other.txt"), script);

    PackToolOutput missing;
    EXPECT_EQ(CvPack({"encipher", temp.Path() + "/none.lua"}, missing), ePackTool_Failed);
    EXPECT_NE(missing.mErr.find("none.lua"), std::string::npos);
}

// A property set given as text becomes the engine's ".prop" file: read back through the property set's
// own serialisation, each key holds its value with its type.
TEST(PackTool, PropertyTextBecomesThePropertyFile) {
    cvtest::TempDir temp;
    // Each line is a type, a key that may hold spaces, dots and dashes, and a value after the
    // equals sign. The text also tries what the reader must put up with: a comment, an empty line,
    // blanks after a value and two blanks between numbers. The smallest 32-bit number and alpha
    // mode 9 sit on the edge of their ranges.
    const std::string source = temp.WriteFile("settings.txt", "# the lamp's settings\n"
                                                              "string Save Game Title = The Lamp  \n"
                                                              "\n"
                                                              "bool Legacy Light Limits = false\n"
                                                              "int Save Game Size = -2147483648\n"
                                                              "float Lamp Height = 1.5\n"
                                                              "vector2 Window Size = 1280  720\n"
                                                              "color Background Color = 0.2 0.4 0.6 1\n"
                                                              "mesh D3D Mesh = hero.d3dmesh\n"
                                                              "alphamode hero - Alpha Mode = 9\n"
                                                              "font Text Font = sign.font\n"
                                                              "texture Cursor Texture = arrow.d3dtx\n"
                                                              "dialog Text Dialog File = intro.dlg\n"
                                                              "dlg Text Dialog 2.0 File = quay.dlog\n"
                                                              "walkboxes Walk Boxes = quay.wbox\n"
                                                              "props Rollover Cursor Props = talk.prop\n"
                                                              "alignment Text Alignment Vertical = Bottom\n");
    const std::string target = temp.Path() + "/settings.prop";
    ASSERT_EQ(CvPack({"prop", source, target}), ePackTool_Done);
    // Mesh names bind through an object cache.
    ObjCacheManager cache;

    const std::string file = temp.ReadFile("settings.prop");
    std::vector<uint8_t> bytes(file.begin(), file.end());
    // The memory file is given the address of bytes, and the stream that of the memory file, so
    // both have to outlive the reading.
    MetaStreamMemoryFile memory("settings.prop", &bytes);
    MetaStream stream;
    PropertySet set;
    ASSERT_TRUE(stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>()));
    EXPECT_FALSE(stream.HasError());
    stream.Close();
    String title;
    // Starts as true, the opposite of the value in the text, so the false checked below must have
    // come from the file.
    bool limits = true;
    int32_t size = 0;
    float height = 0.0f;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Save Game Title"), title));
    // The two blanks at the end of the line in the text are not part of the title.
    EXPECT_EQ(title.StdString(), "The Lamp");
    EXPECT_TRUE(set.GetKeyValue(Symbol("Legacy Light Limits"), limits));
    EXPECT_FALSE(limits);
    EXPECT_TRUE(set.GetKeyValue(Symbol("Save Game Size"), size));
    EXPECT_EQ(size, INT32_MIN);
    EXPECT_TRUE(set.GetKeyValue(Symbol("Lamp Height"), height));
    EXPECT_EQ(height, 1.5f);
    Vector2 windowSize;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Window Size"), windowSize));
    EXPECT_EQ(windowSize.x, 1280.0f);
    EXPECT_EQ(windowSize.y, 720.0f);
    Color background;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Background Color"), background));
    // Exact comparison is meant: the text 0.2 has to become the same nearest float as the literal
    // 0.2f.
    EXPECT_EQ(background.r, 0.2f);
    EXPECT_EQ(background.g, 0.4f);
    EXPECT_EQ(background.b, 0.6f);
    EXPECT_EQ(background.a, 1.0f);
    Handle<D3DMesh> mesh;
    EXPECT_TRUE(set.GetKeyValue(Symbol("D3D Mesh"), mesh));
    // The test writes no such mesh, so what is compared is the name the handle carries and not a
    // loaded object. The handles below are checked the same way.
    EXPECT_EQ(mesh.GetObjectName(), String("hero.d3dmesh"));
    BlendMode mode;
    EXPECT_TRUE(set.GetKeyValue(Symbol("hero - Alpha Mode"), mode));
    EXPECT_EQ(mode.mVal, 9);
    Handle<Font> font;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Text Font"), font));
    EXPECT_EQ(font.GetObjectName(), String("sign.font"));
    Handle<C3Texture> cursorTexture;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Cursor Texture"), cursorTexture));
    EXPECT_EQ(cursorTexture.GetObjectName(), String("arrow.d3dtx"));
    Handle<DialogResource> dialogs;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Text Dialog File"), dialogs));
    EXPECT_EQ(dialogs.GetObjectName(), String("intro.dlg"));
    Handle<Dlg> dlg;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Text Dialog 2.0 File"), dlg));
    EXPECT_EQ(dlg.GetObjectName(), String("quay.dlog"));
    Handle<WalkBoxes> walkBoxes;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Walk Boxes"), walkBoxes));
    EXPECT_EQ(walkBoxes.GetObjectName(), String("quay.wbox"));
    Handle<PropertySet> look;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Rollover Cursor Props"), look));
    EXPECT_EQ(look.GetObjectName(), String("talk.prop"));
    TextAlignmentType alignment;
    EXPECT_TRUE(set.GetKeyValue(Symbol("Text Alignment Vertical"), alignment));
    // The text gives the word Bottom, while the property stores a number; 32 is the value that
    // word must turn into.
    EXPECT_EQ(alignment.mAlignmentType, 32);
    walkBoxes.Clear();
    dialogs.Clear();
    font.Clear();
    mesh.Clear();
    set.Clear();
    cache.Shutdown();
}

// What agents play and their lists: an animation or chore by name, sound handles and plain texts in the
// order given; an empty animation name is refused.
TEST(PackTool, PropertyTextNamesAnimationsSoundListsAndTexts) {
    cvtest::TempDir temp;
    // One anim type serves both kinds of resource, and the ending of the name decides which. Lists
    // are split at blanks, and two blanks in a row add no empty item. A strings line with nothing
    // after the equals sign is a valid empty list.
    const std::string source = temp.WriteFile("hero.txt", "anim Walk Animation - Forward = walk.anm\n"
                                                          "anim Talking Idle = chat.chore\n"
                                                          "sounds Footsteps - Sound files = a.wav  b.wav\n"
                                                          "strings Footsteps - Foot Nodes = footL footR\n"
                                                          "strings Nothing =\n");
    const std::string target = temp.Path() + "/hero.prop";
    ASSERT_EQ(CvPack({"prop", source, target}), ePackTool_Done);
    ObjCacheManager cache;
    {
        // The block is there for the end of its scope: the set, the lists and both AnimOrChore
        // values are gone before cache.Shutdown() runs, so no handle read here outlives the cache.
        const std::string file = temp.ReadFile("hero.prop");
        std::vector<uint8_t> bytes(file.begin(), file.end());
        MetaStreamMemoryFile memory("hero.prop", &bytes);
        MetaStream stream;
        PropertySet set;
        ASSERT_TRUE(stream.OpenFromFile(&memory, MetaStream::eMetaStream_Read));
        ASSERT_TRUE(PerformMetaSerialize(stream, &set, GetMetaClassDescription<PropertySet>()));
        stream.Close();
        AnimOrChore walk;
        ASSERT_TRUE(set.GetKeyValue(Symbol("Walk Animation - Forward"), walk));
        EXPECT_EQ(walk.GetName(), String("walk.anm"));
        // An .anm name fills the animation and leaves the chore empty; for chat.chore below it is
        // the other way round.
        EXPECT_TRUE(walk.mhChore.IsEmpty());
        AnimOrChore chat;
        ASSERT_TRUE(set.GetKeyValue(Symbol("Talking Idle"), chat));
        EXPECT_EQ(chat.GetName(), String("chat.chore"));
        EXPECT_TRUE(chat.mhAnim.IsEmpty());
        DCArray<Handle<SoundData>> sounds;
        ASSERT_TRUE(set.GetKeyValue(Symbol("Footsteps - Sound files"), sounds));
        ASSERT_EQ(sounds.GetSize(), 2);
        EXPECT_EQ(sounds[0].GetObjectName(), String("a.wav"));
        EXPECT_EQ(sounds[1].GetObjectName(), String("b.wav"));
        DCArray<String> feet;
        ASSERT_TRUE(set.GetKeyValue(Symbol("Footsteps - Foot Nodes"), feet));
        ASSERT_EQ(feet.GetSize(), 2);
        EXPECT_EQ(feet[1], String("footR"));
        DCArray<String> nothing;
        // The key must be found although its list is empty: "strings Nothing =" stores an empty
        // list and does not drop the line.
        ASSERT_TRUE(set.GetKeyValue(Symbol("Nothing"), nothing));
        EXPECT_EQ(nothing.GetSize(), 0);
        set.Clear();
    }
    cache.Shutdown();
    // In contrast to the empty list above, an animation without a name is a mistake.
    const std::string bad = temp.WriteFile("bad.txt", "anim Walk Animation - Forward =\n");
    EXPECT_NE(CvPack({"prop", bad, temp.Path() + "/bad.prop"}), ePackTool_Done);
}

// A line the text form cannot hold fails with its line number and leaves no file.
TEST(PackTool, PropertyTextMistakesFailWithTheirLine) {
    const struct {
        const char* mText;
        const char* mReason;
    } kCases[] = {
        {"bool Windowed = yes\n", ":1: not true or false"},
        {"int Size = 2147483648\n", ":1: not a 32-bit whole number"},
        {"int Size = 12 lamps\n", ":1: not a 32-bit whole number"},
        {"float Height = nan\n", ":1: not a finite number"},
        {"colour Background = red\n", ":1: unknown type"},
        {"mesh D3D Mesh =\n", ":1: no mesh name"},
        {"alphamode hero - Alpha Mode = 10\n", ":1: not an alpha mode from -1 to 9"},
        {"alphamode hero - Alpha Mode = -2\n", ":1: not an alpha mode from -1 to 9"},
        {"alphamode hero - Alpha Mode = add\n", ":1: not an alpha mode from -1 to 9"},
        {"font Text Font =\n", ":1: no font name"},
        {"texture Cursor Texture =\n", ":1: no texture name"},
        {"dialog Text Dialog File =\n", ":1: no dialog resource name"},
        {"dlg Text Dialog 2.0 File =\n", ":1: no Dlg resource name"},
        {"walkboxes Walk Boxes =\n", ":1: no walk-box name"},
        {"props Rollover Cursor Props =\n", ":1: no property set name"},
        {"alignment Text Alignment Horizontal = centered\n", ":1: no text alignment: centered"},
        {"vector2 Window Size = 1280\n", ":1: not two finite numbers"},
        {"vector2 Window Size = 1280 720 1\n", ":1: not two finite numbers"},
        {"vector2 Window Size = 1280 inf\n", ":1: not two finite numbers"},
        {"color Background Color = 0.2 0.4 0.6\n", ":1: not four finite numbers"},
        {"color Background Color = 0.2 0.4 0.6 1 1\n", ":1: not four finite numbers"},
        {"color Background Color = 0.2,0.4,0.6,1\n", ":1: not four finite numbers"},
        {"# fine\nstring Title\n", ":2: not"},
        {"string = untitled\n", ":1: no key"},
        {"bool Windowed = true\nbool Windowed = false\n", ":2: the key \"Windowed\" is given twice"},
    };
    for (const auto& c : kCases) {
        // A new folder for each case, so a settings.prop found below can only come from the case
        // at hand.
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("settings.txt", c.mText);
        PackToolOutput output;
        EXPECT_EQ(CvPack({"prop", source, temp.Path() + "/settings.prop"}, output), ePackTool_Failed)
            << c.mText;
        // Searches for the reason inside the message, because the source's path, which changes
        // from run to run, comes before it.
        EXPECT_NE(output.mErr.find(c.mReason), std::string::npos) << c.mText << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/settings.prop")) << c.mText;
    }
}

// Unusable command lines end with 2 and the usage text after the reason; --help prints it with 0.
TEST(PackTool, CommandLineMistakesExitWithUsage) {
    struct Case {
        std::vector<std::string> mArgs;
        int mExit;
    };
    // The command line is judged before the files: the names here need not exist, yet the exit
    // code is 2 and not 1. Options belong to their commands, so --lenc is refused for list and
    // --lua for encipher. Chunk sizes 0 and 2049 lie outside the range, "64k" is no plain number,
    // and an option at the end lacks its value.
    const Case cases[] = {
        {{}, 2},
        {{"unpack", "a", "b"}, 2},
        {{"pack", "folder"}, 2},
        {{"pack", "--verbose", "folder", "a.cvarch"}, 2},
        {{"pack", "--chunk-size", "0", "folder", "a.cvarch"}, 2},
        {{"pack", "--chunk-size", "2049", "folder", "a.cvarch"}, 2},
        {{"pack", "--chunk-size", "64k", "folder", "a.cvarch"}, 2},
        {{"pack", "folder", "a.cvarch", "--chunk-size"}, 2},
        {{"list", "--lenc", "a.cvarch"}, 2},
        {{"list", "a.cvarch", "b.cvarch"}, 2},
        {{"extract", "--chunked", "a.cvarch", "out"}, 2},
        {{"encipher", "--lua", "a.lua"}, 2},
        {{"decipher", "a.lenc", "b.lua", "c.lua"}, 2},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.mArgs)
            line += arg + " ";
        SCOPED_TRACE(line);
        PackToolOutput output;
        EXPECT_EQ(CvPack(c.mArgs, output), c.mExit);
        // Help that was asked for goes to the normal output, while the usage text after a mistake
        // goes to the error output.
        const std::string& usage = c.mExit == 0 ? output.mOut : output.mErr;
        EXPECT_NE(usage.find(GetPackToolUsage()), std::string::npos);
    }
}

// The executable passes the exit code and the two outputs on.
TEST(PackTool, ExecutableExitCodes) {
    cvtest::TempDir temp;
    // The cases below use temp for a path, so temp has to be declared before them.
    struct Case {
        std::vector<std::string> mArgs;
        int mExit;
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{"list", temp.Path() + "/none.cvarch"}, 1},
        {{"pack"}, 2},
    };
    for (const Case& c : cases) {
        platform::ChildProcess child;
        // With sh -c the first argument after the script becomes $0, here the tool's path, and the
        // rest become "$@", so arguments arrive unsplit. Because exec replaces the shell with the
        // tool, the exit code that Wait reports is the tool's own. Both outputs go to one file,
        // whose path comes through the environment and so needs no quoting in the script.
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >\"$CV_TEST_OUT\" 2>&1",
                                         cvtest::TestPath(CV_PACK_EXECUTABLE)};
        args.insert(args.end(), c.mArgs.begin(), c.mArgs.end());
        ASSERT_TRUE(child.Start("/bin/sh", args, {{"CV_TEST_OUT", temp.Path() + "/out.txt"}}));
        // Starts at a value that none of the cases expects, so a code that was not filled in
        // cannot pass.
        int code = -1;
        ASSERT_TRUE(child.Wait(kRunMilliseconds, code));
        EXPECT_EQ(code, c.mExit);
        const std::string out = temp.ReadFile("out.txt");
        // Compares two truths: the usage text must appear for exit codes 0 and 2, and must be
        // absent for 1, where the command line was fine and the archive was missing.
        EXPECT_EQ(out.find("usage: cvpack") != std::string::npos, c.mExit != 1) << out;
    }
}

} // namespace
