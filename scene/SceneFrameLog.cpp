// The scene's first-frame progress lines: render settings and the active camera's matrices.
#include "scene/SceneFrameLog.h"

#include "foundation/Console.h"
#include "foundation/Matrix4.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

void WriteColor(ConsoleLine& line, const Color& c) {
    line << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

// Row by row, rows in brackets.
void WriteMatrix(ConsoleLine& line, const Matrix4& matrix) {
    // Rows follow one another without a separator and columns are parted by one blank, so a matrix
    // reads [a b c d][e f g h] and so on, in the order of m[row][column].
    for (int row = 0; row < 4; ++row) {
        line << '[';
        for (int column = 0; column < 4; ++column)
            line << (column ? " " : "") << matrix.m[row][column];
        line << ']';
    }
}

} // namespace

void LogSceneFrameSettings(Scene& scene) {
    {
        // The inner braces end this ConsoleLine before the second one is made, so the two are
        // never alive together and their text cannot mix.
        ConsoleLine line(eConsoleInfo, kSceneConsoleChannel);
        line << "scene " << scene.GetName().c_str() << " draws with fog "
             << (scene.IsFogEnabled() ? "on" : "off") << " colour ";
        WriteColor(line, scene.GetFogColor());
        line << " near " << scene.GetFogNearPlane() << " far " << scene.GetFogFarPlane() << ", ambient ";
        WriteColor(line, scene.GetAmbientColor());
    }
    Camera* const camera = scene.GetActiveCamera();
    ConsoleLine line(eConsoleInfo, kSceneConsoleChannel);
    line << "scene " << scene.GetName().c_str() << " draws from ";
    // Without an active camera the line stops at "draws from no camera"; the matrices below are
    // read through the pointer, so the return has to come first.
    if (!camera) {
        line << "no camera";
        return;
    }
    line << "camera " << (camera->GetAgent() ? camera->GetAgent()->GetName().c_str() : "(free)") << " view ";
    WriteMatrix(line, camera->GetViewMatrix());
    line << " projection ";
    WriteMatrix(line, camera->GetProjectionMatrix());
}
