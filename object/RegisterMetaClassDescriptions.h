// Start-up registration of the type descriptions and the intrinsic types' operations.
#pragma once

// Called once by the engine's initialisation before anything is loaded; harmless to call again.
void RegisterMetaClassDescriptions();
