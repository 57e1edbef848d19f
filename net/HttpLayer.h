// The HTTP layer's process-wide values: the shared transfer handle made at start-up and its in-use flag,
// the text of the last failure, the authorization a service handed out, and the flag that aborts every
// transfer at shutdown. One lock guards the first three; transfers end on any thread.
#pragma once
#include "foundation/String.h"

namespace platform {
class HttpTransferHandle;
}

// Start-up, on the main thread before any pool work: libcurl's global set-up and the shared handle.
// Does nothing while the shared handle exists.
void HttpInitialize();
// Late in shutdown, once no transfer runs: the shared handle and the global set-up go.
void HttpShutdown();
// Early in shutdown: every transfer in flight stops at its next progress report and every later one
// fails at once, until the next HttpInitialize.
void HttpAbortTransfers();
bool HttpIsAborting();

// The text of the last failure ("ErrorConnection", "ErrorFile", "FetchString Curl Error Code: <n>" or a
// server's error body); emptied by every new request.
String HttpLastError();
void HttpSetLastError(const String& text);

// The authorization value a service handed out, sent by later requests in place of the login.
String HttpStoredAuthorization();
void HttpSetStoredAuthorization(const String& value);

// The shared handle when no other request holds it (the flag is then set), else null.
platform::HttpTransferHandle* HttpTakeSharedHandle();
void HttpGiveBackSharedHandle();
