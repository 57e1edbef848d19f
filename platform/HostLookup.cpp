// Name resolution over getaddrinfo.
#include "platform/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

namespace platform {

bool ResolvesHostName(const std::string& host) {
    if (host.empty())
        return false;
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

} // namespace platform
