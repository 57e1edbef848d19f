// The script functions take their place in the engine. Their families' lists fill themselves before
// start-up (script/ScriptFunctionList.h) as soon as the executable links this library, and every new
// script state registers them; what is installed here are the answers the script host asks of the
// engine through its own seams while those functions run.
#pragma once

void InstallScriptApiSeams();
