// The engine start-up's input step: game controllers, raw mouse input, the platform input mapper,
// and the script host's shutdown calls into the mappers and cursors.
#pragma once

void InitializeInput();
