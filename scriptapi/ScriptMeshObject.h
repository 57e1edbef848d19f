// What the mesh and texture script functions share: an agent's mesh render object (never made by a
// script call), its mesh resource when that loads, and whether a texture argument loads.
#pragma once
#include "object/Handle.h"

class Agent;
class C3Texture;
class D3DMesh;
class RenderObject_Mesh;

// The agent's mesh render object; null without an agent or an object.
RenderObject_Mesh* ScriptMeshObjectOf(Agent* agent);
// The object's mesh resource when it loads; null otherwise (also for a null object).
D3DMesh* ScriptLoadedMeshOf(RenderObject_Mesh* object);
// Whether the handle names a texture that loads now.
bool ScriptTextureLoads(const Handle<C3Texture>& texture);
