// cvpack, the game makers' tool for shipping data: packs a folder into a ".cvarch" archive, lists and
// extracts one, enciphers and deciphers scripts (".lua" <-> ".lenc"), and makes property sets, language
// databases, meshes and textures from text, all through the engine's own writers and readers, so what
// it makes is what the engine reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DialogResource;

// The process's exit codes.
enum PackToolExit : int {
    ePackTool_Done = 0,
    ePackTool_Failed = 1,   // the reason is on the error output
    ePackTool_BadUsage = 2, // the command line cannot be used; the usage text follows the reason
};

// What a command writes: its result (the listing) and its reasons for failing.
struct PackToolOutput {
    std::string mOut;
    std::string mErr;
    // Set by a batch: a file a command makes that already holds the bytes it would get is not written
    // again, so that it keeps its time and a build that compares times remakes nothing that follows
    // from it. Archives that pack writes are always written anew.
    bool mbLeaveSameFiles = false;
};

struct PackOptions {
    static constexpr uint32_t kDefaultChunkSizeKB = 64;
    bool mbChunked = false;  // the data area in compressed chunks
    bool mbEncipher = false; // the table of contents and the chunks enciphered
    bool mbScripts = false;  // every ".lua" file stored as its enciphered ".lenc" form
    uint32_t mChunkSizeKB = kDefaultChunkSizeKB;
};

struct ArchiveListing {
    std::string mName;
    int32_t mSize = 0;
};

// Every file below the folder (hidden ones skipped) becomes an entry named by its file name in lower
// case; the archive file is made anew (its folder too when missing).
int PackFolder(const std::string& folder, const std::string& archive, const PackOptions& options,
               PackToolOutput& output);
// The archive's entries in name order; the summary of its form goes to `summary`.
int ListArchive(const std::string& archive, std::vector<ArchiveListing>& entries, std::string& summary,
                PackToolOutput& output);
// Writes every entry into the folder (made when missing); plainScripts writes ".lenc" entries
// deciphered, named ".lua".
int ExtractArchive(const std::string& archive, const std::string& folder, bool plainScripts,
                   PackToolOutput& output);
// The enciphered form of a script and back; an empty target is the source with its extension replaced
// by "lenc" (encipher) or "lua" (decipher).
int EncipherScriptFile(const std::string& source, const std::string& target, PackToolOutput& output);
int DecipherScriptFile(const std::string& source, const std::string& target, PackToolOutput& output);

// A property set given as text, one "<type> <key> = <value>" a line (the types of AddPropertyLine in
// PropertyLineText.h; '#' starts a comment line), written as the engine's ".prop" file; a key given
// twice, an unknown type or a value the type cannot hold fails with its line.
int MakePropertyFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A legacy language database given as text, written as the engine's ".langdb" file. Each line of the
// database starts with "line <id>" (a 32-bit whole number, each id once); the fields below it, each at
// most once, are "prefix = <speaker>", "text = <text>", "animation = <name>", "voice = <name>",
// "flags = <names>" (comma-separated: Synthesized, Lipsync ignore text, Hide Subtitles, Is Voiced,
// Is Silent) and "shared = true|false"; '#' starts a comment line. A wrong line fails with its number.
// A scene given as text, written as the engine's ".scene" file: "scene <name>" first, then each agent
// as "agent <name>" followed by its lines: "parent <set name>" (a base property set, by name; the file
// holds the name only) and "<type> <key> = <value>" (a key of its scene property set, which starts with
// the seven "Scene: ..." keys; a key given here replaces its default). An agent or parent given twice,
// or a wrong line, fails with its line number.
int MakeSceneFile(const std::string& source, const std::string& target, PackToolOutput& output);
int MakeLanguageDatabase(const std::string& source, const std::string& target, PackToolOutput& output);
// The same text holding exactly one line, written as the engine's ".langres" file of that line.
int MakeLanguageResource(const std::string& source, const std::string& target, PackToolOutput& output);

// A mesh given as text in the manner of a Wavefront OBJ file, written as the engine's ".d3dmesh" file
// (MeshText.cpp). Lines: "v <x> <y> <z>" (a position), "vt <u> <v>", "vn <x> <y> <z>", "texture <slot
// 0-10> <texture name>" (a texture record of the slot, the first of a slot being its index 0), "set
// [<slot>=<index> ...]" (starts a triangle set using those textures) and "f <corner> <corner> <corner>
// ..." (a face of the current set, more than three corners making a fan), each corner "v", "v/vt",
// "v//vn" or "v/vt/vn" counted from 1, every corner of the mesh giving the same parts; "name <mesh
// name>" (the target's file name when left out); '#' starts a comment line. Every distinct corner is
// one vertex; the streams are the positions and, when the corners give them, the normals and the first
// texture coordinates; indices are 16-bit up to 65536 vertices, else 32-bit.
int MakeMeshFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A picture given as text, written as the engine's ".d3dtx" file of ARGB8 levels (TextureText.cpp):
// "size <width> <height>", "color <character> <RRGGBB or RRGGBBAA>" (hexadecimal), then "row
// <characters>" once for each row, top first, each character a colour of the palette; "mips <count>"
// (the whole chain when left out, each level the rounded mean of the level above), "name <texture
// name>" (the target's file name when left out); '#' starts a comment line.
int MakeTextureFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A font given as text, written as the engine's ".font" file with one texture page (FontText.cpp):
// "height <font units>", "scale <reference-screen units per font unit>" (1 when left out), "unicode
// true|false" (false when left out), "font <name>" (the target's file name when left out), "glyph <code>
// <x> <y> <width> <height> <x offset> <y offset> <x advance>" (a glyph's rectangle in texels of the page,
// its quad offsets and pen advance), and the page as the texture command's lines; '#' starts a comment.
int MakeFontFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A short sound given as text, written as a RIFF WAVE file of 16-bit mono PCM: "rate <Hz>" (1000 to
// 192000; 22050 without it), then layers added together from the start, "tone <seconds> <Hz>
// <amplitude> <decay>" (a sine) and "noise <seconds> <amplitude> <decay>", each fading by
// exp(-decay x seconds); '#' starts a comment line. A wrong line fails with its number.
int MakeSoundFile(const std::string& source, const std::string& target, PackToolOutput& output);
// An animation given as text, written as the engine's ".anm" file: "length <seconds>", "name <name>" (the
// file name when left out), "track <type> <name> [options]" followed by its "key <time> <numbers>" lines,
// and "single <type> <name> <numbers> [options]" (a constant; a name in double quotes may hold blanks); types
// float, vector3, quaternion and color, options "bone", "node" and "additive"; '#' starts a comment line. A
// wrong line fails with its number. "compressed <type> <name> [options]" (float, vector3, quaternion, color,
// transform) and "stream <type> <name> [options]" (vector3, quaternion, transform) store their keys as
// generic compressed keys or as a compressed key stream; their keys may end in a mode word ("stepped",
// "knot", "smooth", "flat"; knot without one).
int MakeAnimationFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A skeleton given as text, written as the engine's ".skl" file: one "bone <name> <parent or -> <x> <y> <z>"
// line a bone (its position in its parent's frame), parents before children; '#' starts a comment line. A
// wrong line fails with its number.
int MakeSkeletonFile(const std::string& source, const std::string& target, PackToolOutput& output);
// Walk boxes given as text, written as the engine's ".wbox" file (WalkBoxesText.cpp): "vert <x> <y> <z>"
// (a vertex, counted from 0), "tri <a> <b> <c> [disabled]" (a triangle over three vertices), "quad <a> <b>
// <c> <d>" (a quad, stored as such: the engine turns it into the triangles (a, b, c) and (d, c, b) after the
// file's own) and "name <name>" (the file name when left out); '#' starts a comment line. A wrong line
// fails with its number; a vertex number past the vertices given, or no triangle or quad at all, fails.
int MakeWalkBoxesFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A phoneme table given as text (PhonemeTableText.cpp): the twelve default phonemes, each showing
// nothing, then one "phoneme <name> <resource> [<relative priority>]" a line (a ".chore" resource is a
// chore, else an animation; each phoneme once, letter case aside) and "name <name>" (the target's file
// name when left out); written as the engine's ".ptable" file.
int MakePhonemeTableFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A chore given as text, written as the engine's ".chore" file: "name <name>" (the file name when left
// out), "flags" with any of reset-cameras, fade, loop, end-pause, "length <seconds>" (computed from the
// resources when left out), "render-delay <seconds>", "resource <name> <length> [priority <n>] [disabled]"
// followed by its "block <start> <end> [loop] [scale <s>]", "embed look-at", "embed eyes", "embed
// inverse-kinematics [<target.anm>]" or "embed inverse-kinematics-attach" (the procedural object the
// resource plays), "key
// <type> <key> = <value>" (a key of its parameters, as in property files) and "look-constraint <max
// left-right> <min left-right> <max up> <min up> [<offsets>]" (one more look-at constraint) lines, and "agent
// <name>" followed by its "play <resource name>" and "attach <agent>
// [<node>]" lines; '#' starts a comment line. A wrong line fails with its number; a chore without an agent
// fails.
int MakeChoreFile(const std::string& source, const std::string& target, PackToolOutput& output);

// An agent map given as its text form (the engine's "agentmap.txt": "<agent> <actor> [<model> ...]" a
// line, '#' starting a comment line), written as the engine's ".amap" file (AgentMapText.cpp).
int MakeAgentMapFile(const std::string& source, const std::string& target, PackToolOutput& output);

// An input mapper given as its mappings, "<code> <event> <function> [<controller>]" a line, and
// "name <mapper name>" (InputMapperText.cpp), written as the engine's ".imap" file; a wrong line fails
// with its number.
int MakeInputMapperFile(const std::string& source, const std::string& target, PackToolOutput& output);

// The Dlg system settings given as their property groups ("user|production <category> <set>" a line, the
// category all, nodes, children or a kind's type id; '#' starting a comment line), written as the engine's
// ".dss" file by the settings' own serialiser (DlgSystemSettingsText.cpp). A wrong line fails with its
// number.
int MakeDlgSystemSettingsFile(const std::string& source, const std::string& target, PackToolOutput& output);

// A Dlg resource given as text ("dlog <id>", folders, heads, chains of start, exchange with its lines and
// chore, choices with their choices, wait, script, text, marker and exit nodes; DlgText.cpp gives the
// statements), written as the engine's ".dlog" file; the lines' and text nodes' texts go into the
// resource's own language database. A wrong line fails with its number.
int MakeDlgFile(const std::string& source, const std::string& target, PackToolOutput& output);
// A language lookup map given as "set <min> <max> <dlg name> [<id> ...]" lines, written as the engine's
// ".llm" file.
int MakeLanguageLookupMapFile(const std::string& source, const std::string& target, PackToolOutput& output);

// A legacy dialog resource given as text, written as the engine's ".dlg" file (DialogResourceText.cpp):
// "dialog <name>" (a dialog, with a first branch), "branch <name>" (the first names the dialog's first
// branch, later ones add branches), "item <name>", "enter <name>" and "exit <name>" (a choice, enter or
// exit item of the last branch), "solo <name>" (a solo item), "exchange" (an exchange of the last item),
// "line <line id>" and "chore <name.chore>" (of the last exchange), "display <line id>" (the display text
// of the last exchange, else of the last item) and "text <name> <line id>"; line ids are those of the
// game's language database; every element gets an id of its own, made of the file's name and the
// element's place in the text, unique across the game's files and kept by every rebuild; '#' starts a
// comment line. A wrong
// line fails with its number; a text without a dialog or solo item fails.
int MakeDialogResourceFile(const std::string& source, const std::string& target, PackToolOutput& output);
// The same text read into the resource (which should be new), for tests and other tools; fileName is
// the name of the ".dlg" file it becomes, without folders.
bool DialogResourceFromText(const std::string& source, const std::string& fileName, const std::string& bytes,
                            DialogResource& resource, PackToolOutput& output);

// A voice line from a 16-bit mono WAV file at 8000 Hz (narrowband) or 16000 Hz (wideband), compressed by
// the speech codec into the engine's ".vox" file; with `encipher` its packets are enciphered as the
// engine deciphers them. Any other WAV fails with the reason.
int MakeVoiceFile(const std::string& source, const std::string& target, bool encipher,
                  PackToolOutput& output);

const char* GetPackToolUsage();
// The whole command line (without the program name); "batch <list>" runs each command line of the list
// in turn (ToolBatch.h), every one with mbLeaveSameFiles.
int RunPackTool(const std::vector<std::string>& args, PackToolOutput& output);
