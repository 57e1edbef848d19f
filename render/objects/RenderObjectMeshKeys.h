// The mesh render object's property keys: their names, and the binding of each to its setter on an
// agent's property set.
#pragma once

class PropertySet;
class RenderObject_Mesh;
class Symbol;

namespace mesh_keys {
const Symbol& D3DMesh();
const Symbol& D3DMeshList();
const Symbol& RenderTextureOverrides();
const Symbol& RenderLightingGroups();
} // namespace mesh_keys

// Binds one callback per mesh key to its setter on `props`, in the keys' fixed order; a callback that
// cannot be had binds nothing for its key. A key whose value has another type than its setter takes is
// passed over.
void BindMeshKeys(RenderObject_Mesh& mesh, PropertySet& props);
