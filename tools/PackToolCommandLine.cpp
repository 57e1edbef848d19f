// cvpack's command line: the commands, their options and arguments, and the usage text.
#include "tools/PackTool.h"

#include <cstdio>

#include "filesys/CVArchive.h"
#include "tools/ToolBatch.h"

namespace {

// A command's words after its name: options (each perhaps with its value) and positional arguments.
struct CommandWords {
    // The positional words in the order given, wherever the options stood between them.
    std::vector<std::string> mArgs;
    // These flags record only that an option was seen. Whether the command takes it is decided
    // later in RunPackTool, so the splitting needs no knowledge of the commands.
    bool mbChunked = false;
    bool mbEncipher = false;
    bool mbScripts = false;
    bool mbPlainScripts = false;
    // Kept apart from the value, since an empty word can follow --chunk-size: the option still
    // counts as given, and its value is then refused instead of the default being used.
    bool mbChunkSizeGiven = false;
    // Held as typed; only pack turns it into a number, and the error message can quote it
    // unchanged.
    std::string mChunkSize;
};

// The reason must stay on one line: RunBatch cuts the error text at its first line break to drop
// the usage text. For example "no command" becomes "cvpack: no command", a line break, then the
// usage.
int BadUsage(const std::string& reason, PackToolOutput& output) {
    output.mErr += "cvpack: " + reason + "\n" + GetPackToolUsage();
    return ePackTool_BadUsage;
}

// False with the reason when an option is unknown or lacks its value.
bool SplitWords(const std::vector<std::string>& args, CommandWords& words, std::string& reason) {
    // Starts at 1 because word 0 is the command's name. Options may stand before, between or after
    // the arguments, and giving a flag twice changes nothing.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--chunked")
            words.mbChunked = true;
        else if (word == "--encipher")
            words.mbEncipher = true;
        else if (word == "--lenc")
            words.mbScripts = true;
        else if (word == "--lua")
            words.mbPlainScripts = true;
        else if (word == "--chunk-size") {
            // Checked before the index moves on, so that the read of the next word stays inside
            // the list when --chunk-size comes last.
            if (i + 1 >= args.size()) {
                reason = "missing value after --chunk-size";
                return false;
            }
            words.mbChunkSizeGiven = true;
            // The next word is taken whatever it looks like, and the increment keeps the loop from
            // seeing it again. In "--chunk-size --lenc" the value is "--lenc", which
            // ParseChunkSize later refuses. When the option is repeated, the last value counts.
            words.mChunkSize = args[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" is not an option and goes to the arguments. A file whose name starts with
            // a dash has to be given with a folder in front, as in "./-name", since no word ends
            // the options.
            reason = "unknown option: " + word;
            return false;
        } else {
            words.mArgs.push_back(word);
        }
    }
    return true;
}

// Decimal digits only, 1 to the largest chunk the archive reader takes.
bool ParseChunkSize(const std::string& text, uint32_t& out) {
    // Seven digits make at most 9999999, so the sum below cannot overflow 32 bits. Leading zeros
    // count towards the length: "0000064" is read as 64, but the same with one more zero is
    // refused.
    if (text.empty() || text.size() > 7)
        return false;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Each digit shifts the earlier ones up by one decimal place: "512" goes through 5 and 51
        // to 512. Signs, blanks and unit letters have already failed the test above.
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    // The range is tested before the result is stored, so a refused text leaves the caller's value
    // as it was.
    if (value < 1 || value > CVArchive::kMaxChunkSizeKB)
        return false;
    out = value;
    return true;
}

// Which options each command takes, and how many positional arguments (at least, at most).
struct CommandShape {
    // Must match the word typed exactly, letter case included, and the name that RunPackTool
    // compares when it chooses the function to call.
    const char* mpName;
    size_t mMinArgs;
    size_t mMaxArgs;
    // Lets through --chunked, --encipher, --chunk-size and --lenc as one group. A command that
    // takes only some of them sets this and refuses the rest in its own branch, as vox does.
    bool mbPackOptions;
    bool mbPlainScriptsOption;
};
// A new command needs a row here, a branch in RunPackTool and its lines in the usage text. The
// least number of arguments is what allows RunPackTool to index them without further checks: only
// encipher and decipher may leave out the second of two.
const CommandShape kCommands[] = {
    {"pack", 2, 2, true, false},      {"list", 1, 1, false, false},     {"extract", 2, 2, false, true},
    {"encipher", 1, 2, false, false}, {"decipher", 1, 2, false, false}, {"prop", 2, 2, false, false},
    {"langdb", 2, 2, false, false},   {"scene", 2, 2, false, false},    {"mesh", 2, 2, false, false},
    {"texture", 2, 2, false, false},  {"wav", 2, 2, false, false},      {"anm", 2, 2, false, false},
    {"skl", 2, 2, false, false},      {"vox", 2, 2, true, false},       {"font", 2, 2, false, false},
    {"chore", 2, 2, false, false},    {"langres", 2, 2, false, false},  {"dlg", 2, 2, false, false},
    {"wbox", 2, 2, false, false},     {"amap", 2, 2, false, false},     {"dss", 2, 2, false, false},
    {"ptable", 2, 2, false, false},   {"imap", 2, 2, false, false},     {"dlog", 2, 2, false, false},
    {"llm", 2, 2, false, false},      {"batch", 1, 1, false, false},
};

// The summary comes first on its own line, then one line for each entry in the order received; an
// archive without entries gives the summary alone.
std::string ListingText(const std::string& summary, const std::vector<ArchiveListing>& entries) {
    std::string text = summary + "\n";
    // Holds only the size column: 12 characters, enough for any 32-bit number with its sign, then
    // two blanks and the terminator, 15 in all. The name is joined outside the buffer, so its
    // length does not matter.
    char line[32];
    for (const ArchiveListing& entry : entries) {
        // Sizes are aligned to the right: 1234 is written as eight blanks, the four digits and two
        // more blanks before the name.
        std::snprintf(line, sizeof line, "%12d  ", static_cast<int>(entry.mSize));
        text += line + entry.mName + "\n";
    }
    return text;
}

// The commands of a list, each as after "cvpack", in one process (ToolBatch.h); files already holding
// what a command makes are left as they are.
int RunBatch(const std::string& list, PackToolOutput& output) {
    // Runs one line of the list and hands back its exit code, with the error text in `reason`.
    // Results go straight to the batch's own output, which is captured by reference.
    const ToolBatchCommand command = [&output](const std::vector<std::string>& words, std::string& reason) {
        // Refused before RunPackTool sees it, since a list that named itself would otherwise run
        // itself without end. The empty check guards the read of the first word; an empty command
        // falls through and gets the usual "no command" answer.
        if (!words.empty() && words[0] == "batch") {
            reason = "cvpack: a list cannot run another list";
            return int(ePackTool_BadUsage);
        }
        // A new output for each command keeps its error text apart from that of the commands
        // before it, so that `reason` holds this command's words only.
        PackToolOutput line;
        line.mbLeaveSameFiles = true;
        const int code = RunPackTool(words, line);
        // Added whatever the exit code is, so anything a failing command wrote as a result is kept
        // too.
        output.mOut += line.mOut;
        // A wrong command line: its reason without the usage text that follows it.
        reason = code == ePackTool_BadUsage ? line.mErr.substr(0, line.mErr.find('\n')) : line.mErr;
        // Messages of a command that succeeded are passed on here. Those of a failed one travel in
        // `reason` instead and are not added a second time.
        if (code == ePackTool_Done)
            output.mErr += line.mErr;
        return code;
    };
    std::string error;
    const int code = RunToolBatch(list, command, ePackTool_Failed, error);
    // Comes after the messages that the successful commands have already added.
    output.mErr += error;
    return code;
}

// The usage text names these limits.
static_assert(CVArchive::kMaxChunkSizeKB == 2048 && PackOptions::kDefaultChunkSizeKB == 64);

} // namespace

// Serves both as the answer to --help and as the tail that BadUsage puts after its reason. The
// adjacent literals join into one string that lives as long as the program, so callers neither
// copy nor free it.
const char* GetPackToolUsage() {
    return "usage: cvpack <command> [options] <arguments>\n"
           "  pack [--chunked] [--encipher] [--chunk-size <KiB>] [--lenc] <folder> <archive.cvarch>\n"
           "      packs every file below the folder (hidden ones skipped) into a new archive; an entry is\n"
           "      named by its file's name in lower case, so no two files may share a name\n"
           "      --chunked     the data in compressed chunks (the form shipped games use)\n"
           "      --encipher    the table of contents and the chunks enciphered\n"
           "      --chunk-size  KiB per chunk, 1 to 2048 (default 64)\n"
           "      --lenc        every \".lua\" file stored as its enciphered \".lenc\" form\n"
           "  list <archive.cvarch>\n"
           "      the archive's form, then each entry's size in bytes and its name\n"
           "  extract [--lua] <archive.cvarch> <folder>\n"
           "      writes every entry into the folder; --lua writes \".lenc\" entries deciphered as \".lua\"\n"
           "  encipher <script.lua> [<script.lenc>]\n"
           "      the script's enciphered form, as the engine reads it (default: beside it, \".lenc\")\n"
           "  decipher <script.lenc> [<script.lua>]\n"
           "      the plain script back (default: beside it, \".lua\")\n"
           "  prop <text> <name.prop>\n"
           "      a property set from text, one \"<type> <key> = <value>\" a line (string, bool, int,\n"
           "      float, vector2 \"<x> <y>\", vector3 \"<x> <y> <z>\", quaternion \"<x> <y> <z> <w>\",\n"
           "      symbol, color \"<red> <green> <blue> <alpha>\", mesh \"<name.d3dmesh>\", walkboxes\n"
           "      \"<name.wbox>\" or alphamode \"<-1 to 9>\"; '#' starts a comment), as the engine's\n"
           "      \".prop\" file\n"
           "  scene <text> <name.scene>\n"
           "      a scene from text: \"scene <name>\" first, then for each agent \"agent <name>\" and\n"
           "      its lines, \"parent <set.prop>\" (a base property set by name) and \"<type> <key> =\n"
           "      <value>\" (a key of its scene properties), as the engine's \".scene\" file\n"
           "  langdb <text> <name.langdb>\n"
           "      a legacy language database from text: \"line <id>\" starts a line, then \"<field> = "
           "<value>\"\n"
           "      lines (prefix, text, animation, voice, flags, shared; '#' starts a comment), as the\n"
           "      engine's \".langdb\" file\n"
           "  langres <text> <name.langres>\n"
           "      one line of the langdb text (exactly one \"line <id>\"), as the engine's \".langres\"\n"
           "      file\n"
           "  mesh <text> <name.d3dmesh>\n"
           "      a mesh from text as in an OBJ file (v, vt, vn, f with corners v/vt/vn counted from 1),\n"
           "      with \"texture <slot> <name>\" records and \"set [<slot>=<index> ...]\" triangle sets,\n"
           "      as the engine's \".d3dmesh\" file\n"
           "  texture <text> <name.d3dtx>\n"
           "      a picture from text: \"size <width> <height>\", \"color <character> <RRGGBB[AA]>\", then\n"
           "      one \"row <characters>\" a row ([\"mips <count>\"]; the whole chain by default), as the\n"
           "      engine's \".d3dtx\" file\n"
           "  font <text> <name.font>\n"
           "      a font from text: \"height <units>\", [\"scale <s>\", \"unicode true|false\"], one\n"
           "      \"glyph <code> <x> <y> <width> <height> <x offset> <y offset> <x advance>\" a glyph, and\n"
           "      its texture page in the texture command's lines, as the engine's \".font\" file\n"
           "  wav <text> <name.wav>\n"
           "      a short sound from text: \"rate <Hz>\", then layers added together, \"tone <seconds>\n"
           "      <Hz> <amplitude> <decay>\" and \"noise <seconds> <amplitude> <decay>\" ('#' starts a\n"
           "      comment), as a 16-bit mono \".wav\" file\n"
           "  vox [--encipher] <sound.wav> <name.vox>\n"
           "      a voice line from a 16-bit mono \".wav\" file at 8000 or 16000 Hz, compressed by the\n"
           "      speech codec as the engine's \".vox\" file; --encipher enciphers its packets\n"
           "  anm <text> <name.anm>\n"
           "      an animation from text: \"length <seconds>\", \"track <type> <name> [bone|node]\n"
           "      [additive]\" and its \"key <time> <numbers>\" lines, \"single <type> <name> <numbers>\"\n"
           "      (types float, vector3, quaternion, color), \"compressed <type> <name>\" and \"stream\n"
           "      <type> <name>\" (keys may end in stepped, knot, smooth or flat), as the engine's\n"
           "      \".anm\" file\n"
           "  skl <text> <name.skl>\n"
           "      a skeleton from text: one \"bone <name> <parent or -> <x> <y> <z>\" a bone, parents\n"
           "      first, as the engine's \".skl\" file\n"
           "  chore <text> <name.chore>\n"
           "      a chore from text: \"flags\", \"length\", \"resource <name> <length>\" with its\n"
           "      \"block <start> <end>\", \"embed <look-at|eyes|inverse-kinematics[-attach]>\",\n"
           "      \"key <type> <key> = <value>\" and \"look-constraint\" lines, \"agent <name>\" with its\n"
           "      \"play <resource>\" and \"attach\" lines, as the engine's \".chore\" file\n"
           "  dlg <text> <name.dlg>\n"
           "      a legacy dialog resource from text: \"dialog <name>\", \"branch <name>\", \"item\",\n"
           "      \"enter\", \"exit\" or \"solo <name>\", \"exchange\" with its \"line <line id>\" and\n"
           "      \"chore <name.chore>\" lines, \"display <line id>\", \"text <name> <line id>\", as the\n"
           "      engine's \".dlg\" file\n"
           "  wbox <text> <name.wbox>\n"
           "      walk boxes from text: \"vert <x> <y> <z>\" (counted from 0), \"tri <a> <b> <c> "
           "[disabled]\",\n"
           "      \"quad <a> <b> <c> <d>\" (two triangles once loaded), as the engine's \".wbox\" file\n"
           "  ptable <text> <name.ptable>\n"
           "      a phoneme table from text: the twelve default phonemes, then \"phoneme <name>\n"
           "      <resource> [<relative priority>]\" (a \".chore\" is a chore, else an animation) and\n"
           "      \"name <name>\", as the engine's \".ptable\" file\n"
           "  amap <text> <name.amap>\n"
           "      an agent map from its text form: one \"<agent> <actor> [<model> ...]\" a line ('#'\n"
           "      starts a comment), as the engine's \".amap\" file\n"
           "  imap <text> <name.imap>\n"
           "      an input mapper from its mappings: \"<code> <event> <function> [<controller>]\" a\n"
           "      line (code a number or a letter or digit, event begin, end or a number), and\n"
           "      \"name <mapper name>\", as the engine's \".imap\" file\n"
           "  dss <text> <name.dss>\n"
           "      the Dlg system settings from their property groups: \"user|production <category>\n"
           "      <set>\" a line (category all, nodes, children or a kind's type id), as the engine's\n"
           "      \".dss\" file\n"
           "  dlog <text> <name.dlog>\n"
           "      a Dlg resource from its text form (\"dlog <id>\", folders, heads, chains of start,\n"
           "      exchange with \"line <lang id> <text>\" and \"chore <name>\", choices with choices,\n"
           "      wait, script, text, marker and exit nodes), as the engine's \".dlog\" file\n"
           "  llm <text> <name.llm>\n"
           "      a language lookup map: \"set <min> <max> <dlg name> [<id> ...]\" a line, as the\n"
           "      engine's \".llm\" file\n"
           "  batch <list>\n"
           "      runs the commands of the list file, one a line as they follow \"cvpack\" here (a word in\n"
           "      double quotes may hold blanks; '#' starts a comment line), in order, in one process, and\n"
           "      stops at the first that fails; a file a command makes that already holds those bytes is\n"
           "      left as it is, its time too (archives are always written anew)\n"
           "  --help\n"
           "      this text\n"
           "exit codes: 0 done, 1 failed (the reason on stderr), 2 unusable command line\n";
}

// Checks the whole command line before any work starts: help, the command's name, the form of the
// words, the options allowed, then the number of arguments. Each failure there ends in BadUsage;
// after that the exit code is that of the function called. For "pack --chunked data out.cvarch"
// the arguments are "data" and "out.cvarch", and the chunked flag reaches PackFolder in its
// options. RunBatch comes back in here for each command of a list.
int RunPackTool(const std::vector<std::string>& args, PackToolOutput& output) {
    // Must come first, as the lines below read the first word.
    if (args.empty())
        return BadUsage("no command", output);
    // Help is known only as the first word: after a command's name, "--help" is an unknown option.
    // Asked for, the text is a result and goes to the normal output with exit code 0, while
    // BadUsage sends it to the error output.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        output.mOut += GetPackToolUsage();
        return ePackTool_Done;
    }
    // Stays null when no row has the name. The loop runs through the whole table, which gives one
    // answer because the names in it differ.
    const CommandShape* shape = nullptr;
    for (const CommandShape& candidate : kCommands)
        if (args[0] == candidate.mpName)
            shape = &candidate;
    if (!shape)
        return BadUsage("unknown command: " + args[0], output);

    CommandWords words;
    std::string reason;
    if (!SplitWords(args, words, reason))
        return BadUsage(reason, output);
    // The chunk size counts even without --chunked, so "list --chunk-size 64 a.cvarch" is refused
    // rather than the option being silently ignored.
    const bool packOption = words.mbChunked || words.mbEncipher || words.mbScripts || words.mbChunkSizeGiven;
    if ((packOption && !shape->mbPackOptions) || (words.mbPlainScripts && !shape->mbPlainScriptsOption))
        return BadUsage(std::string("an option that ") + shape->mpName + " does not take", output);
    // Only positional words are counted: "extract --lua a.cvarch" has one where two are needed,
    // and fails here.
    if (words.mArgs.size() < shape->mMinArgs || words.mArgs.size() > shape->mMaxArgs)
        return BadUsage(std::string("wrong number of arguments for ") + shape->mpName, output);

    const std::vector<std::string>& a = words.mArgs;
    // A std::string, so that the comparisons below compare the text and not the addresses of two
    // literals.
    const std::string command = shape->mpName;
    if (command == "pack") {
        // Starts from the defaults, so the chunk size stays at 64 KiB unless one was given.
        PackOptions options;
        options.mbChunked = words.mbChunked;
        options.mbEncipher = words.mbEncipher;
        options.mbScripts = words.mbScripts;
        // Parsed only when given, since the empty text of a missing option would be refused. A
        // wrong value returns before PackFolder is called, so the archive file is not touched.
        if (words.mbChunkSizeGiven && !ParseChunkSize(words.mChunkSize, options.mChunkSizeKB))
            return BadUsage("not a chunk size from 1 to 2048 KiB: " + words.mChunkSize, output);
        return PackFolder(a[0], a[1], options, output);
    }
    if (command == "list") {
        std::vector<ArchiveListing> entries;
        std::string summary;
        const int result = ListArchive(a[0], entries, summary, output);
        // The listing is written only after the whole archive was read with success; otherwise the
        // output gets just what ListArchive itself put there.
        if (result == ePackTool_Done)
            output.mOut += ListingText(summary, entries);
        return result;
    }
    if (command == "extract")
        return ExtractArchive(a[0], a[1], words.mbPlainScripts, output);
    // From here on, most commands take a source text and a target file, both required by the
    // table, and their exit code is passed on unchanged.
    if (command == "prop")
        return MakePropertyFile(a[0], a[1], output);
    if (command == "langdb")
        return MakeLanguageDatabase(a[0], a[1], output);
    if (command == "langres")
        return MakeLanguageResource(a[0], a[1], output);
    if (command == "scene")
        return MakeSceneFile(a[0], a[1], output);
    if (command == "mesh")
        return MakeMeshFile(a[0], a[1], output);
    if (command == "texture")
        return MakeTextureFile(a[0], a[1], output);
    if (command == "font")
        return MakeFontFile(a[0], a[1], output);
    if (command == "wav")
        return MakeSoundFile(a[0], a[1], output);
    // The table lets the whole group of pack options through for the sake of --encipher, so the
    // other three are turned away here.
    if (command == "vox") {
        if (words.mbChunked || words.mbScripts || words.mbChunkSizeGiven)
            return BadUsage("an option that vox does not take", output);
        return MakeVoiceFile(a[0], a[1], words.mbEncipher, output);
    }
    if (command == "anm")
        return MakeAnimationFile(a[0], a[1], output);
    if (command == "skl")
        return MakeSkeletonFile(a[0], a[1], output);
    if (command == "chore")
        return MakeChoreFile(a[0], a[1], output);
    if (command == "dlg")
        return MakeDialogResourceFile(a[0], a[1], output);
    if (command == "wbox")
        return MakeWalkBoxesFile(a[0], a[1], output);
    if (command == "ptable")
        return MakePhonemeTableFile(a[0], a[1], output);
    if (command == "amap")
        return MakeAgentMapFile(a[0], a[1], output);
    if (command == "imap")
        return MakeInputMapperFile(a[0], a[1], output);
    if (command == "dss")
        return MakeDlgSystemSettingsFile(a[0], a[1], output);
    if (command == "dlog")
        return MakeDlgFile(a[0], a[1], output);
    if (command == "llm")
        return MakeLanguageLookupMapFile(a[0], a[1], output);
    // The nested calls go one level deep, because RunBatch refuses a list inside a list.
    if (command == "batch")
        return RunBatch(a[0], output);
    // Only encipher and decipher get this far, the two commands whose target may be missing. An
    // empty target makes the function called derive the name from the source, so "intro.lua" is
    // enciphered into "intro.lenc" beside it.
    const std::string target = a.size() > 1 ? a[1] : std::string();
    // Whatever is not "encipher" is deciphered, so each other command in the table must have
    // returned above; a new row without its own branch would end up here.
    return command == "encipher" ? EncipherScriptFile(a[0], target, output)
                                 : DecipherScriptFile(a[0], target, output);
}
