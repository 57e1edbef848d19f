// What a sound played as a chore resource needs of that resource. The resource type lives in a library
// above audio, which fills these at start-up; until then a sound plays without its control values.
#pragma once

class Animation;
class ChoreResource;
class PtrCountedOwning;

struct SoundResourceSeams {
    // The resource's control animation (its "pan" and "pitch" values steer the sound); null for none.
    Animation* (*GetControlAnimation)(ChoreResource* resource) = nullptr;
    // The resource as a counted object, so that a playing sound keeps it (and its control animation).
    PtrCountedOwning* (*AsCounted)(ChoreResource* resource) = nullptr;
};
extern SoundResourceSeams gSoundResourceSeams;
