// FilterArea: a record of one text, "mText", empty when made.
#pragma once
#include "foundation/String.h"

struct FilterArea {
    String mText;
};
