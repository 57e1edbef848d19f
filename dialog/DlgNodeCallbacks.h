// The node-begin and node-end script callbacks of the Dlg system: one script function name per callback
// type (a node kind's type id, every node, a choice, a conditional case), called as nodes begin and end.
#pragma once
#include <cstdint>

#include "object/Handle.h"

class Dlg;
class DlgObjID;
class String;

// Callback types beside the node kinds' type ids (1 to 17).
inline constexpr int32_t kDlgCallbackType_AllNodes = 20;
inline constexpr int32_t kDlgCallbackType_Choice = 21;
inline constexpr int32_t kDlgCallbackType_ConditionalCase = 22;

// An empty name removes the type's callback.
void SetNodeBeginCallback(int32_t type, const String& functionName);
void SetNodeEndCallback(int32_t type, const String& functionName);
// Both maps empty (the Dlg manager's shutdown).
void ClearNodeCallbacks();

// The function registered for the type, then the one for every node (except for choices and cases), each
// called with the resource's name, "dlg_id: " and the object's id as an unsigned decimal, then a and b
// (the run's id and the node's execution count). Without a script host nothing is called (console line).
void CallNodeBeginCallback(int32_t type, const Handle<Dlg>& dlg, const DlgObjID& object, int32_t a,
                           int32_t b);
void CallNodeEndCallback(int32_t type, const Handle<Dlg>& dlg, const DlgObjID& object, int32_t a, int32_t b);
