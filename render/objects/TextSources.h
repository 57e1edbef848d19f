// TextSources: where a text object's displayed string comes from: an entry of a legacy dialog resource,
// a text node of a dialog graph, or its own "Text String". The dialog owners install the lookups.
#pragma once
#include <string>
#include <string_view>

// The outcome of one lookup: the source's file did not load, it loaded but names nothing, or the text.
enum class TextSourceLookup { eNotLoaded, eNotFound, eFound };

struct TextSourceHooks {
    // The text of the named entry of a legacy dialog resource, bracketed spans removed and trimmed.
    TextSourceLookup (*FindDialogText)(std::string_view resource, std::string_view textName,
                                       std::string& text) = nullptr;
    // The current text of the named text node of a dialog graph, bracketed spans removed.
    TextSourceLookup (*FindDlgNodeText)(std::string_view dlg, std::string_view nodeName,
                                        std::string& text) = nullptr;
};
extern TextSourceHooks gTextSourceHooks;

// A text object's dialog source keys (file names; empty when unset).
struct TextSource {
    std::string mDialogResource;
    std::string mDialogTextName;
    std::string mDlg;
    std::string mDlgNodeName;
};

// The text the dialog sources give ("" when none does). A dialog resource that loads is the only source
// consulted, found or not; a dialog graph is asked only when the resource does not load.
std::string ResolveTextSource(const TextSource& source);

// What a text object shows: the resolved dialog text when there is one, else its "Text String".
inline std::string ChooseDisplayText(const std::string& resolved, const std::string& textValue) {
    return resolved.empty() ? textValue : resolved;
}
