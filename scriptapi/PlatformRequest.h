// The script functions that hand the calling script thread to a platform request (the achievements
// overlay, the achievement list, the sign-in): they must run in a script thread, and yield after the
// request when the platform has put that thread to sleep. This platform never does, so they return at
// once. Outside a script thread the call is marked on "ScriptError" and still gives its fixed answer.
#pragma once

struct lua_State;

// The platform's achievements overlay; no results.
int ScriptRequestAchievementsOverlay(lua_State* L, const char* function);
// The platform's achievement list, which this platform answers with nil.
int ScriptRequestAchievementList(lua_State* L, const char* function);
// The platform's sign-in request, which does nothing on this platform; no results.
int ScriptRequestSignIn(lua_State* L, const char* function);
