// Name resolution: whether a host name resolves to an address.
#pragma once
#include <string>

namespace platform {

// Asks the system's resolver (hosts file, DNS) and blocks until it answers. An empty name is false.
bool ResolvesHostName(const std::string& host);
// How many times the resolver was asked in this process (a check that makes no lookup can be told).
unsigned long GetHostLookupCount();

} // namespace platform
