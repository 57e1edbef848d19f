// The demo's effects built from their texts (demo/Effects, through the effect builder) and put into the
// object cache under the names the effect manager asks for: shared by the OpenGL tests and the benchmarks
// that draw with them. Compiled where CV_DEMO_EFFECTS names the demo's effect folder.
#pragma once
#include <string>

class HandleObjectInfo;

namespace cvtest {

// Reads one of the demo's effect texts (a description or a shader) by file name; false when it cannot.
bool ReadDemoEffectSource(const std::string& name, std::string& text);
// Builds the demo effect of that description name (without ".fxd") into the current object cache; null
// with the reason when it cannot be read, built or taken.
HandleObjectInfo* AddDemoEffect(const char* name, std::string& error);

} // namespace cvtest
