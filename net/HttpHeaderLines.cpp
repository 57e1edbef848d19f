// The identification header lines of a request, and where credentials may go.
#include "net/HttpHeaderLines.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "foundation/List.h"
#include "net/HttpLayer.h"
#include "net/HttpRequest.h"
#include "net/SteamServices.h"
#include "object/PropertySet.h"

#include <algorithm>
#include <string_view>

namespace {

// Gathers what identifies this client (platform, Steam, launcher login, preferences, stored
// authorization) into one identity and turns it into request header lines, which a request builds
// on first need and then keeps. The building of lines is apart from the gathering, so it depends
// on nothing but the identity it is given. The other half decides about credentials: whether a URL
// leads to a listed service host over https, which line carries credentials, and how a stored
// authorization replaces the one in lines already built.
constexpr std::string_view kHttpsScheme = "https://";
constexpr std::string_view kAuthorizationName = "authorization:";
// The platform settings' section and keys of the launcher's login.
const char* const kLauncherSection = "Launcher";
const char* const kLauncherLoginKey = "login";
const char* const kLauncherPasswordKey = "pwd";
constexpr std::string_view kHostSeparators = " \t,;";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCaseAscii(text.substr(0, prefix.size()), prefix);
}

// The host of an address after its scheme: without user information, port and path; an IPv6 address
// keeps its brackets.
std::string_view HostOf(std::string_view rest) {
    // The path, query and fragment go first, so an '@' or ':' in them can't be taken for the end
    // of user information or the start of a port: "me:pw@host:8443/a@b" gives "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // The colons inside a bracketed IPv6 address are not a port separator, so this case must come
    // before the cut at ':'. Without a closing bracket the whole rest is taken.
    if (!rest.empty() && rest.front() == '[')
        return rest.substr(0, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

String AuthorizationLine(const String& value) {
    return "Authorization: " + value;
}

} // namespace

// Appends to the list without clearing it, so a list that already holds these lines would get them
// twice.
void HttpBuildHeaderLines(const HttpHeaderIdentity& identity, List<String>& lines) {
    lines.push_back("X-CVG-client: " + identity.mMachineId);
    if (identity.mbSteamRunning) {
        lines.push_back("User-Agent: " + identity.mSteamUserAgent);
        lines.push_back("X-CVG-user: " + String(identity.mSteamUserId));
    } else {
        lines.push_back(String("X-CVG-user: 0"));
        lines.push_back("User-Agent: " + identity.mUserAgent);
    }
    lines.push_back("X-CVG-platform: " + identity.mPlatformKind);
    lines.push_back("X-CVG-game: " + identity.mProjectName);
    lines.push_back("X-CVG-build: " + identity.mVersion);
    lines.push_back("X-CVG-raw-platform: " + identity.mDeviceType + ";" + identity.mOsDescription);
    if (!identity.mStoredAuthorization.empty()) {
        lines.push_back(AuthorizationLine(identity.mStoredAuthorization));
    } else {
        // The two lengths tell where the login ends, as nothing separates it from the password:
        // "ann" and "secret" give "CVG 3:6 annsecret".
        lines.push_back(AuthorizationLine("CVG " + String(uint32_t(identity.mLogin.size())) + ":" +
                                          String(uint32_t(identity.mPassword.size())) + " " +
                                          identity.mLogin + identity.mPassword));
    }
}

// A host matches only a whole entry of the list, ignoring case; a subdomain of an entry needs its
// own entry. The port plays no part, and an empty list matches nothing.
bool HttpUrlIsServiceHost(const String& url, const String& serviceHosts) {
    const std::string_view address(url);
    if (!StartsWithNoCase(address, kHttpsScheme))
        return false;
    const std::string_view host = HostOf(address.substr(kHttpsScheme.size()));
    if (host.empty())
        return false;
    const std::string_view list(serviceHosts);
    size_t at = 0;
    while (at < list.size()) {
        const size_t begin = list.find_first_not_of(kHostSeparators, at);
        if (begin == std::string_view::npos)
            break;
        // The last entry has no separator after it; the minimum turns npos into the list's end.
        const size_t end = std::min(list.find_first_of(kHostSeparators, begin), list.size());
        if (EqualsIgnoreCaseAscii(list.substr(begin, end - begin), host))
            return true;
        at = end;
    }
    return false;
}

// The compared name includes its colon, so a longer header name that merely begins the same way
// doesn't count.
bool HttpIsCredentialLine(const String& line) {
    return StartsWithNoCase(std::string_view(line), kAuthorizationName);
}

// Rewrites credential lines in place and adds none: a list without such a line stays without one.
void HttpUseStoredAuthorization(List<String>& lines) {
    const String stored = HttpStoredAuthorization();
    if (stored.empty())
        return;
    for (String& line : lines)
        if (HttpIsCredentialLine(line))
            line = AuthorizationLine(stored);
}

List<String>& HttpRequest::BuildHeaders() {
    // Lines once built are kept, so an authorization stored later doesn't reach them through this
    // call.
    if (mHeaderLines.empty())
        HttpBuildEngineHeaderLines(mHeaderLines);
    return mHeaderLines;
}

void HttpBuildEngineHeaderLines(List<String>& lines) {
    HttpHeaderIdentity identity;
    const Platform::HttpSettings settings = Platform::GetHttpSettings();
    identity.mUserAgent = settings.mUserAgent;
    identity.mSteamUserAgent = settings.mSteamUserAgent;
    identity.mbSteamRunning = SteamIsRunning();
    identity.mSteamUserId = SteamGetUserId();
    identity.mPlatformKind = String(Platform::GetPlatformTypeName(ePlatform_PC)).LowerCopy();
    // Without a platform the identity keeps its initial values here, and the lines are built all
    // the same.
    if (const Platform* const platform = GetPlatform()) {
        identity.mMachineId = platform->GetMachineId();
        identity.mVersion = platform->GetVersionString();
        PlatformDeviceInfo device;
        platform->GetDeviceInfo(device);
        identity.mDeviceType = device.mDeviceType;
        identity.mOsDescription = platform->GetOsDescription();
        platform->ReadSetting(String(kLauncherSection), String(kLauncherLoginKey), identity.mLogin);
        platform->ReadSetting(String(kLauncherSection), String(kLauncherPasswordKey), identity.mPassword);
    }
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        String project;
        prefs->GetKeyValue(kPropKeyProjectName, project);
        identity.mProjectName = project.LowerCopy();
    }
    identity.mStoredAuthorization = HttpStoredAuthorization();
    HttpBuildHeaderLines(identity, lines);
}
