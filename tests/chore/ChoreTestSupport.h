// What the chore playback tests share: the camera layers a chore's rows put up.
#pragma once

#include "foundation/LinkedList.h"
#include "scene/CameraLayer.h"
#include "scene/Scene.h"

namespace cvtest {

// The scene's camera layers of the name (a chore's rows name theirs after the chore).
inline int CountCameraLayers(Scene& scene, const char* name) {
    int n = 0;
    for (CameraLayer* layer = scene.GetCameraLayers().GetHead(); layer;
         layer = LinkedList<CameraLayer, 0>::GetNext(layer))
        n += layer->mLayerName == name;
    return n;
}

} // namespace cvtest
