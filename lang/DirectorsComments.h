// Whether the texts shown to the player lose their director's comments.
#pragma once

// The preference "Strip director's comments" (parents searched); true when it is missing or there are
// no preferences.
bool ShouldStripDirectorsComments();
