// Name resolution over getaddrinfo.
#include "platform/HostLookup.h"

#include <atomic>

#include <netdb.h>
#include <sys/socket.h>

namespace platform {
namespace {
// Atomic, so lookups on several threads at once lose no count.
std::atomic<unsigned long> gLookups{0};
} // namespace

unsigned long GetHostLookupCount() {
    return gLookups.load();
}

bool ResolvesHostName(const std::string& host) {
    if (host.empty())
        return false;
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    // Counted before the call, so a failed lookup counts too; an empty name has already returned
    // and does not.
    ++gLookups;
    // A failed call leaves no list to free.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

} // namespace platform
