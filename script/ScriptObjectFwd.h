// The script object as code outside its own files sees it: a declared type counted by Ptr.
#pragma once

class ScriptObject;
// Ptr<ScriptObject> raises and lowers the object's count through this; reaching 0 deletes nothing.
void PtrModifyRefCount(ScriptObject* object, int delta);
