// The engine's plain functions behind the scripts' engine queries: the heap's size, the time scale, the
// frame clock's readings and the symbol-table dump.
#pragma once
#include <cstdint>

class String;

// The global heap's memory budget in megabytes (budget / 1,048,576), in single precision.
float GetHeapSizeMB();

// The frame clock's time scale: below 0 (or not a number) becomes 0, 10 and above become 10; the
// average frame time restarts from the next frame that advances.
void SetTimeScale(float scale);

// The frame clock's frame number, frame time, average frame time and total time (seconds).
int32_t GetFrameNumber();
float GetFrameTime();
float GetAverageFrameTime();
float GetTotalTime();

// Forms the project name followed by ".symmap.txt" and hands it to the symbol table's text writer,
// which writes nothing (no Symbol texts are kept). Returns the file name it formed.
String WriteSymbolTable(const String& projectName);
