// What the Dlg script functions share: the running instance an id names, the Dlg argument, node
// references ("dlg_id: <u64>" or a name) resolved to a node or a child entry, the node table the query
// functions answer, the contexts they make and the error mark they leave.
//
// A Dlg script function written against it:
//
//   int luaDlgExample(lua_State* L) {
//       const Handle<Dlg> dlg = ScriptArgToDlg(L, 1);   // "intro", "intro.dlog" or a Dlg's object
//       DlgNode* node = nullptr;
//       DlgChild* child = nullptr;
//       ScriptArgToDlgNode(L, 2, dlg, node, child);     // "dlg_id: 123" or a name
//       lua_settop(L, 0);
//       if (!node)
//           return ScriptReturnNil(L);
//       ScriptPushDlgNodeTable(L, node->mDlgObjID, dlg);
//       return 1;
//   }
#pragma once
#include <cstdint>

#include "foundation/Ptr.h"
#include "object/Handle.h"

struct lua_State;
class Dlg;
class DlgChild;
class DlgContext;
class DlgInstance;
class DlgManager;
class DlgNode;
class DlgObjID;

// A running instance id: the number truncated toward zero and held to the 32-bit range; anything that is
// no number (or a string holding one), and NaN, reads as 0, which no instance has.
int32_t ScriptArgToDlgInstanceID(lua_State* L, int index);

// The Dlg manager; null when the Dlg system was not selected at start-up, and every function that needs
// it then answers its failure result.
DlgManager* ScriptDlgManager();
// The running instance of the id; null without a manager or when none runs under the id.
Ptr<DlgInstance> ScriptFindDlgInstance(int32_t id);

// A Dlg argument: a resource name, completed with ".dlog" (a name without an extension gets it, another
// extension is replaced by it), or the script object of a Dlg got earlier. Empty for anything else.
Handle<Dlg> ScriptArgToDlg(lua_State* L, int index);

// Resolves the node reference at `index` within the Dlg (loaded first, whatever the reference): both
// outputs are set to null, then at most one of them is set. Text beginning "dlg_id: " names an object by
// id (the node of the id, else the child entry); any other text names it by name, case ignored (the first
// node of that name, else the first child entry of it among the container nodes, in node order). An empty
// name, the null id, a value that is neither string nor number and a Dlg that cannot be had name nothing.
void ScriptArgToDlgNode(lua_State* L, int index, const Handle<Dlg>& dlg, DlgNode*& outNode,
                        DlgChild*& outChild);

// Pushes the node reference string of the id: "dlg_id: " and its value in unsigned decimal. Answers its
// index.
int ScriptPushDlgNodeRef(lua_State* L, const DlgObjID& id);

// Pushes a new table {"Node ID", "NodeID": the node reference string; "Dlog": the Dlg's script object
// (nil when none can be made); "Type": the kind's registered class name as a symbol, that of the node of
// the id, else that of the child entry of the id}. Callers pass ids of objects the Dlg holds; for any
// other id "Type" is left out. Answers the table's index.
int ScriptPushDlgNodeTable(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg);

// Pushes the Dlg's script object table; nil when the Dlg cannot be had or no script object can be made.
// Answers its index.
int ScriptPushDlgObject(lua_State* L, const Handle<Dlg>& dlg);

// A context over the Dlg for a script function: mode 1 runs the graph (node callbacks fire), 2 and 3
// evaluate. Its id comes from the Dlg manager (the process-wide run ids without one), its state set is
// "all_dlg_state.prop".
Ptr<DlgContext> ScriptNewDlgContext(const Handle<Dlg>& dlg, int32_t mode);

// The mark a Dlg script function leaves when it is misused: an error line (level 0) with no channel and
// no text; the mark itself is all it tells. Nothing is raised in the script.
void ScriptDlgError();
