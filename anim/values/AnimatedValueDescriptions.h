// The start-up step that builds the descriptions of every animated value family, so that an animation
// file can name any of them before anything else has asked for one.
#pragma once

// The keyframed, single and interface descriptions of every value type this library animates, the two
// compact single values, both value bases and the animation resource. Harmless to run again: each
// description is built once and keeps the operations it was built with.
void RegisterAllAnimatedValueDescriptions();
