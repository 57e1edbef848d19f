// The agent map's text form "agentmap.txt": written, parsed, and read back through the mounted folders.
#include <string>

#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "scene/AgentMap.h"

namespace {

constexpr const char* kTextHeader = "# Agent Actor [Model1 [... [Model N]]]\n\n";
constexpr char kCommentMark = '#';

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// A carriage return ends a line too, so that files saved with Windows line ends give clean names.
bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Walks the text one word at a time within the current line.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) : mText(text) {}

    bool AtEnd() const { return mPos >= mText.size(); }
    bool AtLineEnd() const { return AtEnd() || IsLineEnd(mText[mPos]); }
    char Peek() const { return mText[mPos]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(mText[mPos]))
            ++mPos;
    }
    // Up to the next blank or line end (empty when the cursor stands on one).
    std::string_view Word() {
        const size_t start = mPos;
        while (!AtEnd() && !IsBlank(mText[mPos]) && !IsLineEnd(mText[mPos]))
            ++mPos;
        return mText.substr(start, mPos - start);
    }
    // Past the rest of the line and its line end.
    void NextLine() {
        while (!AtLineEnd())
            ++mPos;
        if (!AtEnd())
            ++mPos;
    }

private:
    std::string_view mText;
    size_t mPos = 0;
};

} // namespace

String AgentMap::FormatText() const {
    String text(kTextHeader);
    for (const auto& [key, entry] : maAgents) {
        text.Append(entry.mzName.View());
        text.Append(" ");
        text.Append(entry.mzActor.View());
        for (const String& model : entry.mazModels) {
            text.Append(" ");
            text.Append(model.View());
        }
        text.Append("\n");
    }
    return text;
}

void AgentMap::ParseText(std::string_view text) {
    TextCursor cursor(text);
    while (!cursor.AtEnd()) {
        cursor.SkipBlanks();
        if (cursor.AtLineEnd() || cursor.Peek() == kCommentMark) {
            cursor.NextLine();
            continue;
        }
        const String agent(cursor.Word());
        if (cursor.AtLineEnd()) {
            cursor.NextLine();
            continue;
        }
        cursor.SkipBlanks();
        const String actor(cursor.Word());
        if (!actor.empty())
            SetActor(actor, agent);
        while (!cursor.AtLineEnd()) {
            cursor.SkipBlanks();
            const std::string_view model = cursor.Word();
            if (!model.empty())
                AddModel(String(model), agent);
        }
        cursor.NextLine();
    }
}

// An authoring operation: it writes into the pack location's own folder, while ReadText takes whichever
// mounted folder holds the file first.
void AgentMap::WriteText() const {
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return;
    const String folder =
        pathname::WithTrailingSeparator(fs->GetLocationPath(FileSysBase::eLocation_Pack).View()) +
        kTextFolder;
    fs->CreateDirectoryPath(folder);
    FileInterface* const file =
        fs->OpenFile(folder + "\\" + kTextFileName, eFileWrite, FileSysBase::eSource_Any);
    if (!file)
        return;
    const String text = FormatText();
    file->Write(text.data(), int32_t(text.size()));
    fs->CloseFile(file);
}

void AgentMap::ReadText() {
    const uint32_t before = ComputeCrc();
    FileSysBase* const fs = FileSysBase::Get();
    FileInterface* const file =
        fs ? fs->OpenFile(String(kTextFileName), eFileRead, FileSysBase::eSource_Any) : nullptr;
    if (!file)
        return;
    maAgents.clear();
    // The file's own size, not a number it holds: a short read keeps what arrived.
    const int32_t size = file->GetSize();
    std::string text(size_t(size > 0 ? size : 0), '\0');
    const int32_t got = text.empty() ? 0 : file->Read(text.data(), int32_t(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    fs->CloseFile(file);
    ParseText(text);
    if (ComputeCrc() != before)
        GetGameAgentMap().SaveObject();
}
