// A game in which legacy dialogs run: the script host tests' folders and script state, an object cache
// with every description the runtime meets, the element defaults, the dialog seams, a current language
// database, a resource "talk.dlg" built in memory, chores made in memory, and the dialog user interface's
// nine lists recording what they hear.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogManager.h"
#include "dialog/DialogResource.h"
#include "object/Handle.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "tests/script/ScriptHostFixture.h"

class Chore;
class DialogInstance;
class PropertySet;

namespace dialogtest {

class DialogRunTest : public cvtest::ScriptHostTest {
protected:
    // The frame step's seconds of game time.
    static constexpr float kFrameSeconds = 0.1f;

    DialogRunTest();
    ~DialogRunTest() override;

    // ---- the resource ----
    // A dialog of talk.dlg with its start branch "start" (which it comes with, renamed).
    Ptr<DialogDialog> AddDialog(const char* name);
    // Another branch of the dialog.
    Ptr<DialogBranch> AddBranch(DialogDialog& dialog, const char* name);
    Ptr<DialogItem> AddItem(DialogBranch& branch, DialogBranch::ItemList list, const char* name);
    Ptr<DialogItem> AddSoloItem(const char* name);
    // An exchange of the item with a line for each language id (none: no lines); a chore name plays it.
    Ptr<DialogExchange> AddExchange(DialogItem& item, std::initializer_list<int32_t> lines,
                                    const char* chore = nullptr);
    // The element's rule, whose conditions read "open" == 1 in the set "gate.prop": closed until Open().
    void GiveGate(DialogBase& element);
    void Open(bool open);

    // ---- chores ----
    // An empty chore of that length held by the cache (no rows: it only keeps time).
    Chore* AddChore(const char* name, float length, uint32_t flags = 0);
    // A chore of that length whose row "hero" (an agent made for it) speaks the line resource
    // "hero_line.langres" ("Evening [nods] all") for the whole chore.
    Chore* AddSpokenChore(const char* name, float length, uint32_t flags = 0);

    // ---- running ----
    int32_t Run(const char* name, const char* branch = "");
    DialogInstance* Instance(int32_t id) const;
    // One frame step as the engine orders it: the dialog manager, then controllers, then timed texts.
    void Frame(int frames = 1);

    // "<list> <id>" in the order the dialog user interface heard them; "begin", "end", "branch begin",
    // "branch end", "item begin", "item end", "exchange begin", "exchange end", "choices".
    static std::vector<std::string>& Heard();
    // What Heard() holds now, emptied.
    static std::vector<std::string> TakeHeard();

    DialogManager& mManager = DialogManager::Get();
    ObjCacheManager mCache;
    DialogResource* mpResource = nullptr;
    Handle<DialogResource> mhTalk;
    Handle<PropertySet> mhGate;
    uint32_t mNextUID = 1;
    std::unique_ptr<Agent> mpHero;
};

} // namespace dialogtest
