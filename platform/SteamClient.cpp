// The slot of the installed online-service client. The Linux build fills it with nothing.
#include "platform/SteamClient.h"

#include <utility>

namespace platform {
namespace {
std::unique_ptr<SteamClient>& InstalledClient() {
    static std::unique_ptr<SteamClient> client;
    return client;
}
} // namespace

void InstallSteamClient(std::unique_ptr<SteamClient> client) {
    InstalledClient() = std::move(client);
}

std::unique_ptr<SteamClient> TakeInstalledSteamClient() {
    return std::move(InstalledClient());
}

} // namespace platform
