// The mail script functions. This platform has no mail back end: every function reads its arguments
// and gives the fixed answer that tells the script nothing is there and nothing was done. Mailbox and
// address-type names are compared without case.
#include "app/platform/Platform.h"
#include "filesys/PathName.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

const char* const kMailboxNames[] = {"inbox", "outbox"};
const char* const kAddressTypeNames[] = {"public_email", "console_email", "console_app"};
constexpr int32_t kNotFound = -1;
// The one e-mail id MailCreateEmail hands out for a valid address type.
constexpr int32_t kCreatedEmailId = 0;

template <size_t N> int32_t IndexOfName(const char* const (&names)[N], const String& text) {
    for (size_t i = 0; i < N; ++i)
        if (pathname::EqualsIgnoreCase(text.View(), names[i]))
            return static_cast<int32_t>(i);
    return kNotFound;
}

int32_t MailboxOf(lua_State* L, int index) {
    return IndexOfName(kMailboxNames, ScriptArgToStringOnly(L, index));
}

int32_t AddressTypeOf(lua_State* L, int index) {
    return IndexOfName(kAddressTypeNames, ScriptArgToStringOnly(L, index));
}

// Every mail function reads its arguments only as far as its answer needs them: ids, indexes, texts
// and flags change nothing on this platform.
int ReturnZero(lua_State* L) {
    lua_settop(L, 0);
    lua_pushinteger(L, 0);
    return 1;
}

int ReturnEmptyTable(lua_State* L) {
    lua_settop(L, 0);
    lua_newtable(L);
    return 1;
}

int ReturnEmptyString(lua_State* L) {
    return ScriptReturnString(L, String());
}

// MailInit: the stack is left as it was, so the arguments come back.
int luaMailInit(lua_State* L) {
    return lua_gettop(L);
}

// MailCreateEmail(addressType): 0 for a valid address type, else nil.
int luaMailCreateEmail(lua_State* L) {
    if (AddressTypeOf(L, 1) == kNotFound)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    lua_pushinteger(L, kCreatedEmailId);
    return 1;
}

// MailAddEmailFileAttachment(emailId, file): a name or a resource; nothing can be attached.
int luaMailAddEmailFileAttachment(lua_State* L) {
    const StorageAccessScope storage;
    if (lua_type(L, 2) != LUA_TSTRING) {
        HandleBase resource = ScriptArgToHandleBase(L, 2);
        resource.Clear();
    }
    return ScriptReturnBool(L, false);
}

// MailGetMailboxEmailIDs(mailbox [, addressType [, flag]]): an empty table for a valid mailbox, else nil;
// the address type and the flag do not change the answer.
int luaMailGetMailboxEmailIDs(lua_State* L) {
    if (MailboxOf(L, 1) == kNotFound)
        return ScriptReturnNil(L);
    return ReturnEmptyTable(L);
}

// MailSaveMailboxEmailAttachmentAs(mailbox, emailId, index, fileName): a storage bracket, and nothing
// to save.
int luaMailSaveMailboxEmailAttachmentAs(lua_State* L) {
    const StorageAccessScope storage;
    return ScriptReturnBool(L, false);
}

} // namespace

CV_SCRIPT_FUNCTION(Mail, MailInit, &luaMailInit);
CV_SCRIPT_FUNCTION(Mail, MailBeginSession, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailEndSession, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailSendAllEmails, &ReturnZero);
CV_SCRIPT_FUNCTION(Mail, MailGetAllContactIDs, &ReturnEmptyTable);
CV_SCRIPT_FUNCTION(Mail, MailGetContactName, &ReturnEmptyString);
CV_SCRIPT_FUNCTION(Mail, MailGetContactProps, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(Mail, MailGetContactAddressType, &ScriptReturnNil);
CV_SCRIPT_FUNCTION(Mail, MailCreateEmail, &luaMailCreateEmail);
CV_SCRIPT_FUNCTION(Mail, MailSetEmailSubject, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailSetEmailText, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailAddEmailRecipient, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailAddEmailFileAttachment, &luaMailAddEmailFileAttachment);
CV_SCRIPT_FUNCTION(Mail, MailCanBeSent, &ScriptReturnFalse);
CV_SCRIPT_FUNCTION(Mail, MailCheckMailboxEmail, &ScriptReturnNothing);
CV_SCRIPT_FUNCTION(Mail, MailGetNumMailboxEmails, &ReturnZero);
CV_SCRIPT_FUNCTION(Mail, MailGetMailboxEmailIDs, &luaMailGetMailboxEmailIDs);
CV_SCRIPT_FUNCTION(Mail, MailGetMailboxEmailSubject, &ReturnEmptyString);
CV_SCRIPT_FUNCTION(Mail, MailGetMailboxEmailText, &ReturnEmptyString);
CV_SCRIPT_FUNCTION(Mail, MailGetMailboxEmailNumAttachments, &ReturnZero);
CV_SCRIPT_FUNCTION(Mail, MailSaveMailboxEmailAttachmentAs, &luaMailSaveMailboxEmailAttachmentAs);
CV_SCRIPT_FUNCTION(Mail, MailDeleteMailboxEmail, &ScriptReturnFalse);
