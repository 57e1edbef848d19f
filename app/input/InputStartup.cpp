// The engine start-up's input step.
#include "app/input/InputStartup.h"

#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/input/PlatformInputMapper.h"
#include "script/ScriptHostSeams.h"

void InitializeInput() {
    PlatformInput::InitJoystick();
    PlatformInput::RegisterRawMouse();
    PlatformInputMapper::CreateDefault();
    // The script state's end takes the owners' handler tables and the cursors' callback names with it.
    gScriptHostSeams.InputMapperReleaseAllOwners = &InputMapper::ReleaseAllOwners;
    gScriptHostSeams.CursorClearScriptFunctions = &Cursor::ClearAllRolloverCallbacks;
}
