// The progress line a mesh render object writes once its instances are built: the values its keys gave
// it and the material block its first triangle set draws with, so that a run's console shows them.
#pragma once

class RenderObject_Mesh;

void LogMeshDrawValues(RenderObject_Mesh& mesh);
