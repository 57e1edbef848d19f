-- The legacy demo's boot script: the third demo game, which runs the harbour's conversations through the
-- legacy dialog system (the game has no "dialog_system_info.prop"). It reads a line of the language
-- database and the text "sign" of intro.dlg, gives the dialog user interface its callbacks (each prints
-- what it hears), opens legacy.scene and, in a script thread, runs the dialog "intro" (the hero's
-- greeting: his subtitle and his moving mouth), then the lamplighter's conversation, whose two choices
-- it shows as lines on the screen and picks the first of: the lantern lights and the game logic keeps it.
-- The game is saved and loaded back; the loaded game says whether the lantern is still lit and quits. It
-- ships enciphered as Pack/default/_boot.lenc.

print("Legacy demo: boot script started")

local kSaveName = "legacy"
local kLogic = "runtime_game_logic.prop"
local kLanternKey = "Legacy Demo Lantern Lit"

local function LanternLit()
    return PropertyExists(kLogic, kLanternKey) and PropertyGet(kLogic, kLanternKey)
end

-- The game saved after the conversation comes back: the game logic still knows the lantern burns.
if loaded then
    print("Legacy demo: loaded " .. kSaveName .. ", the lantern is " .. (LanternLit() and "lit" or "out"))
    print("Legacy demo: quitting")
    EngineQuit()
    return
end

-- A line of the game's language database by its id, without its director's comment, and the named text
-- of the legacy dialogs that the sign shows.
print("Legacy demo: line 1 reads \"" .. LanguageGetTextFromID("english", 1) .. "\"")
print("Legacy demo: intro.dlg's text sign reads \"" .. DialogGetText("intro", "sign") .. "\"")

-- The dialog user interface's callbacks print what the dialogs do, by the id of their run.
local kDialogCallbacks = {
    {"DialogUISetDlgBeginCallback", "LegacyDemoOnDialogBegin", "dialog begins"},
    {"DialogUISetBranchBeginCallback", "LegacyDemoOnBranchBegin", "branch begins"},
    {"DialogUISetItemBeginCallback", "LegacyDemoOnItemBegin", "item begins"},
    {"DialogUISetExchangeBeginCallback", "LegacyDemoOnExchangeBegin", "exchange begins"},
    {"DialogUISetExchangeEndCallback", "LegacyDemoOnExchangeEnd", "exchange ends"},
    {"DialogUISetItemEndCallback", "LegacyDemoOnItemEnd", "item ends"},
    {"DialogUISetBranchEndCallback", "LegacyDemoOnBranchEnd", "branch ends"},
    {"DialogUISetDlgEndCallback", "LegacyDemoOnDialogEnd", "dialog ends"},
}
for _, callback in ipairs(kDialogCallbacks) do
    local setter, name, what = callback[1], callback[2], callback[3]
    _G[name] = function(id) print("Legacy demo: dialog " .. id .. " " .. what) end
    _G[setter](name)
end

-- The choices a dialog offers show as lines of their own; once one was picked and played the
-- conversation is over (the branch would offer the other again).
local kChoiceAgents = {"choice1", "choice2"}
-- In front of the camera near the bottom of the screen, in the camera's own space.
local kChoicePlaces = {{x = 0, y = -0.5, z = 2}, {x = 0, y = -0.62, z = 2}}
local offered = nil
local picked = nil

function LegacyDemoOnNewChoices(id)
    print("Legacy demo: dialog " .. id .. " offers choices")
    if picked then
        DialogStop(id)
        return
    end
    offered = {id = id, count = DialogGetNumChoices(id)}
    local texts = {}
    for index, agent in ipairs(kChoiceAgents) do
        local text = index <= offered.count and DialogGetChoiceDispText(id, index) or ""
        TextSet(agent, text)
        if text ~= "" then
            texts[#texts + 1] = "\"" .. text .. "\""
        end
    end
    print("Legacy demo: " .. offered.count .. " choices: " .. table.concat(texts, " or "))
end
DialogUISetNewChoiceCallback("LegacyDemoOnNewChoices")

-- A subtitle appears: its text as the player reads it, its speaker's agent and its time on screen.
local subtitles = 0
function LegacyDemoSubtitleShown(id)
    subtitles = subtitles + 1
    print("Legacy demo: a subtitle reads \"" .. SubtitleGetText(id) .. "\" from " .. SubtitleGetPrefix(id) ..
          " (agent " .. SubtitleGetAgentName(id) .. ") for " .. SubtitleGetLength(id) .. " s")
end

local function Frames(count)
    for frame = 1, count do
        Yield()
    end
end

local function WaitUntil(test, frames)
    for frame = 1, frames do
        if test() then
            return true
        end
        Yield()
    end
    return test()
end

-- Lip sync 2 turns the line's phoneme track into a chore of hero.ptable's mouth animations, which open
-- his mouth ("Mouth Open") during the line.
local kFramesOfTheLine = 600
local function WatchTheHerosMouth()
    local props = AgentFind("hero").mProps
    if WaitUntil(function() return PropertyGet(props, "Mouth Open") > 0 end, kFramesOfTheLine) then
        print("Legacy demo: lip sync opens the hero's mouth during his line")
    else
        print("Legacy demo: the hero's mouth stayed shut")
    end
end

-- A picture of the next frame (taken only while a capture folder is set, for tests), with where on it
-- a thing to look at stands, in pixels.
local function Picture(name, what, screen)
    local size = RenderGetScreenResolution()
    print(string.format("Legacy demo: picture %s shows %s at %d, %d", name, what, math.floor(screen.x * size.x),
                        math.floor(screen.y * size.y)))
    ScreenShot(name)
end

-- Some frames into the hero's first line, a picture of his subtitle: its band's top stands over his head.
local kOverTheHead = 2.15
local kFramesIntoTheLine = 30
local kMostFramesBeforeTheLine = 600
local function PictureTheSubtitle()
    if not WaitUntil(function() return subtitles > 0 end, kMostFramesBeforeTheLine) then
        return
    end
    Frames(kFramesIntoTheLine)
    local hero = AgentGetPos("hero")
    Picture("subtitle", "the hero's subtitle",
            CameraGetScreenPosFromWorldPos("cam", {x = hero.x, y = hero.y + kOverTheHead, z = hero.z}))
end

-- The player looks at the choices for a moment, then picks the one the preference "Legacy Demo Choice"
-- numbers: the first by the game's default (prefs_general.prop), another when the user's own preferences
-- say so.
local kChoiceKey = "Legacy Demo Choice"
local kFramesToRead = 10
local kMostFramesOfAConversation = 3000
local function PickAChoice()
    if not WaitUntil(function() return offered ~= nil end, kMostFramesOfAConversation) then
        print("Legacy demo: no choice was offered")
        return
    end
    Frames(kFramesToRead)
    Picture("choices", "the first choice", AgentGetScreenPos(kChoiceAgents[1]))
    Yield()
    local number = PropertyGet(GetPreferences(), kChoiceKey)
    local id = offered.id
    offered = nil
    for _, agent in ipairs(kChoiceAgents) do
        TextSet(agent, "")
    end
    picked = DialogGetChoiceName(id, number)
    print("Legacy demo: the player picks \"" .. DialogGetChoiceDispText(id, number) .. "\" (" .. picked .. ")")
    DialogSelectChoice(id, number)
end

-- The story: the hero's greeting through the dialog "intro" (its one exchange plays his line's chore),
-- then the lamplighter's conversation with its choice; the lantern lights when the hero offered to light
-- it, the game is saved and loaded back.
local function Story()
    while not AgentExists("hero") do
        Yield()
    end
    ThreadStart(WatchTheHerosMouth)
    ThreadStart(PictureTheSubtitle)
    DialogRunAndWait("intro", "intro")
    -- The end of the run wakes the thread before the dialog manager's update retires the instance (which
    -- calls the dialog-end callbacks): one frame later the dialog has ended for everyone.
    Yield()
    print("Legacy demo: the greeting is over")
    print("Legacy demo: the lamplighter's conversation begins")
    ThreadStart(PickAChoice)
    DialogRunAndWait("lamplighter", "lamplighter")
    Yield()
    print("Legacy demo: the lamplighter's conversation is over")
    if picked == "light" then
        local lantern = AgentFind("lantern").mProps
        PropertySet(lantern, "Light Turned On", true)
        PropertyCreate(kLogic, kLanternKey, "bool", true)
        print("Legacy demo: the lantern is " .. (PropertyGet(lantern, "Light Turned On") and "lit" or "out"))
    else
        print("Legacy demo: the lantern stays out")
    end
    local saved = SaveGame(kSaveName)
    print("Legacy demo: saved " .. tostring(saved) .. " with the lantern " .. (LanternLit() and "lit" or "out"))
    if not saved then
        print("Legacy demo: quitting")
        EngineQuit()
        return
    end
    LoadGame(kSaveName)
    print("Legacy demo: the game loads " .. kSaveName)
end

-- The scene is open: the sign shows its text, the choice lines ride in front of the camera, and the
-- story's thread starts. An english game starts with subtitles off; this player turns them on, and the
-- second lip sync too.
function LegacyDemoSceneOpened()
    print("Legacy demo: legacy.scene is open")
    for index, agent in ipairs(kChoiceAgents) do
        AgentAttach(agent, "cam")
        AgentSetPos(agent, kChoicePlaces[index])
        TextSet(agent, "")
    end
    SubtitleSetCreateCallback("LegacyDemoSubtitleShown")
    PropertySet(GetPreferences(), "Enable Subtitles", true)
    PropertySet(GetPreferences(), "Enable LipSync 2.0", true)
    ThreadStart(Story)
end

SceneOpen("legacy", "LegacyDemoSceneOpened")
print("Legacy demo: boot script done")
