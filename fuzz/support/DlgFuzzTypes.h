// The type descriptions the Dlg fuzz targets read with: the object model's, the language and game-logic
// types, the Dlg graph's data types and its node kinds.
#pragma once
#include "dialog/Dlg.h"
#include "dialog/DlgNodeKinds.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/RegisterMetaClassDescriptions.h"

inline void RegisterDlgFuzzTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    InstallDlgNodeKinds();
}
