// The storage of the script host's seams, with their defaults.
#include "script/ScriptHostSeams.h"

ScriptHostSeams gScriptHostSeams;
