// Text placed inside an address: a name from scripts or preferences may not add a query, a fragment or
// another path step to the request it is part of.
#pragma once
#include "foundation/String.h"

#include <string_view>

// The text with every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) written as "%XX" in upper-case
// hex, so that it stays one path segment whatever it holds.
String HttpPercentEncode(std::string_view text);
