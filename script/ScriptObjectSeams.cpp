// The storage of the script objects' seams, with their defaults.
#include "script/ScriptObjectSeams.h"

ScriptObjectSeams gScriptObjectSeams;
