// The names of a numbered set of baked light maps.
#pragma once

class String;

// Light map `index` of the set named by `prefix`: "<prefix>_000.d3dtx", "<prefix>_001.d3dtx", ... (at
// least three digits, all of them beyond 999).
String LightMapName(const String& prefix, int index);
