// Frame captures asked for by name, a game's "ScreenShot" while the environment variable
// CV_CAPTURE_FOLDER names a folder (tests read the pictures a scripted session takes): the next frame a
// backend that draws pixels presents is written as "<name>.ppm" in that folder. The OpenGL backend takes
// the requests; the recording backend draws no pixels and leaves them.
#pragma once
#include <string>

namespace platform {

// The folder captures go to: CV_CAPTURE_FOLDER, read once; empty: captures by name are off.
const std::string& GetFrameCaptureFolder();
// Tests choose the folder themselves (empty: off).
void SetFrameCaptureFolder(const std::string& folder);
// A capture name is a plain file name of 1 to 64 letters, digits, '-' and '_': a name from a script never
// reaches outside the folder.
bool IsFrameCaptureName(const std::string& name);
// Asks for the next presented frame under the name; false (nothing asked) while captures are off or for
// a refused name. A later request before that frame replaces it.
bool RequestFrameCapture(const std::string& name);
// Whether a name is asked for (asked on every draw: no copy).
bool HasFrameCaptureRequest();
// The name asked for (empty when none), left for the backend to take.
std::string PeekFrameCaptureRequest();
// The name asked for, taken (empty when none).
std::string TakeFrameCaptureRequest();

} // namespace platform
