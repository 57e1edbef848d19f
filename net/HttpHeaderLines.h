// The engine's identification header lines and the rule for where credentials may go.
#pragma once
#include "foundation/ContainersFwd.h"
#include "foundation/String.h"

#include <cstdint>

// What the identification lines tell, gathered from the platform, the preferences and the layer.
struct HttpHeaderIdentity {
    String mMachineId;
    bool mbSteamRunning = false;
    uint64_t mSteamUserId = 0;
    String mUserAgent;      // without the Steam client
    String mSteamUserAgent; // with it
    String mPlatformKind;   // lower case ("pc")
    String mProjectName;    // lower case
    String mVersion;
    String mDeviceType;
    String mOsDescription;
    String mStoredAuthorization;
    String mLogin;
    String mPassword;
};

// The lines in their order: client, user and User-Agent (which change places with the Steam client),
// platform, game, build, raw platform, then Authorization: the stored value when there is one, else
// "CVG <login length>:<password length> <login><password>".
void HttpBuildHeaderLines(const HttpHeaderIdentity& identity, List<String>& lines);

// The engine's lines of this moment: the online-service client's flag and user id, the platform's
// machine id, version, device and system, the preference "Project Name", the User-Agent settings, and
// the stored authorization or the launcher's login. Main thread: it reads the platform and the preferences.
void HttpBuildEngineHeaderLines(List<String>& lines);

// Whether a request to the url may carry credentials and take an authorization from the answer: only
// https to a host the service-host list names (names separated by blanks, commas or semicolons, compared
// without case). An empty list names none.
bool HttpUrlIsServiceHost(const String& url, const String& serviceHosts);

// Whether a header line carries credentials (an Authorization line, whatever its case).
bool HttpIsCredentialLine(const String& line);

// Lines built before a service handed out an authorization (a request queued while the login was still
// on its way) carry it from now on: their Authorization line becomes the stored one, when one is kept.
// Any thread.
void HttpUseStoredAuthorization(List<String>& lines);
