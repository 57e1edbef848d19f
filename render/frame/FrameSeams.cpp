// The frame driver's scene and draw-list hooks, at their defaults until their owners install them.
#include "render/frame/FrameSeams.h"

FrameSeams gFrameSeams;
