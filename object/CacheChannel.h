// The console channel of the object cache's reports: loads, unloads and what the cache refuses.
#pragma once

inline constexpr const char* kCacheChannel = "Cache";
