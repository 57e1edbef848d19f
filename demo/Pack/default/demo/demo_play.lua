-- The player's part of the demo: once the story is told the harbour is the player's. A click on the quay
-- walks the hero there along the walk boxes (his walk cycle and his footsteps play as he goes) while the
-- navigation camera turns to follow him; a click beyond the quay walks him to the nearest point of it.
-- The cursor over the lamplighter turns into a speech bubble (his rollover module), and a click on him
-- sends the hero over to talk: the Dlg conversation lamplighter.dlog plays its lines (voiced and
-- subtitled, a chore an exchange) and offers its choices as lines near the bottom of the screen, which the
-- player picks with a click; offering to light the lantern lights it, and the game logic keeps it. F5
-- saves the game, F9 loads it back, the lantern as it was. In a run nobody watches (headless, or under a
-- frame cap) a scripted player makes the same moves through the engine's own cursor and click, then
-- presses Escape.

local playing = false
local walker = nil
local kHero = "hero"
local kCamera = "cam"
local kLamplighter = "lamplighter"
-- Where the camera stands while the player plays: where the scene puts it, before the greeting took it
-- along with the hero.
local kCameraHome = {x = 0, y = 1.6, z = -4}
-- A floor position counts as on the walk boxes when the floor point under it is this close.
local kOnFloorTolerance = 0.01
-- How far in front of the lamplighter the hero stops to talk.
local kTalkDistance = 1.2

local function Rounded(p)
    return string.format("%.1f, %.1f, %.1f", p.x, p.y, p.z)
end

local function OnTheWalkBoxes(p)
    local floor = WalkBoxesPosOnWalkBoxes(p, 0)
    return math.abs(floor.x - p.x) < kOnFloorTolerance and math.abs(floor.z - p.z) < kOnFloorTolerance
end

-- Walks the hero to the point, then runs `after` (when given); a walk already under way gives way to the
-- new one.
local function WalkTo(target, after)
    if walker and ThreadIsRunning(walker) then
        ThreadKill(walker)
    end
    PathAgentTo(kHero, target)
    walker = ThreadStart(function()
        PathAgentWait(kHero)
        local at = AgentGetPos(kHero)
        print("Demo: the hero reached " .. Rounded(at) ..
              (OnTheWalkBoxes(at) and " on the walk boxes" or " off the walk boxes"))
        if after then
            after()
        end
    end)
end

-- ---- the lamplighter's conversation ----

-- The conversation: lamplighter.dlog from its start node. Its exchanges play their lines' chores, its
-- choices wait for the player's pick, and the chain of the offer to light the lantern ends in a script
-- node that calls DemoLightTheLantern.
local kDialog = "lamplighter.dlog"
local kDialogStart = "start"
-- The choice lines, in front of the camera near the bottom of the screen (in the camera's own space).
local kChoiceAgents = {"choice1", "choice2"}
local kChoicePlaces = {{x = 0, y = -0.5, z = 2}, {x = 0, y = -0.62, z = 2}}
-- A click this close (a share of the screen's height) to a choice line's middle picks it.
local kChoiceRowHalfHeight = 0.03
local kLogic = "runtime_game_logic.prop"
local kLanternKey = "Demo Lantern Lit"
local talking = false
-- The choices on offer: the dialog's instance id and its choices (DlgGetChoices), nil when none are.
local offered = nil

local function SetLogic(key, value)
    if PropertyExists(kLogic, key) then
        PropertySet(kLogic, key, value)
    else
        PropertyCreate(kLogic, key, "bool", value)
    end
end

local function LanternLitInTheLogic()
    return PropertyExists(kLogic, kLanternKey) and PropertyGet(kLogic, kLanternKey)
end

local function ShowTheLantern(lit)
    PropertySet(AgentFind("lantern").mProps, "Light Turned On", lit)
end

-- The offer to light the lantern was taken (the script node of its chain): the lantern burns, and the
-- game logic remembers it.
function DemoLightTheLantern()
    ShowTheLantern(true)
    SetLogic(kLanternKey, true)
    print("Demo: the lantern on the quay is lit")
end

-- The dialog offers its choices (a choices-available callback): each shows as a line of its own, the
-- first line of the choice's chain without its bracketed directions.
function DemoChoicesOffered(id)
    local choices = DlgGetChoices(id)
    offered = {id = id, choices = choices}
    local texts = {}
    for index, agent in ipairs(kChoiceAgents) do
        local text = choices[index] and choices[index]["First Line"] or ""
        TextSet(agent, text)
        if text ~= "" then
            texts[#texts + 1] = "\"" .. text .. "\""
        end
    end
    print("Demo: the lamplighter's conversation offers " .. table.concat(texts, " or "))
end

local function PickChoice(index)
    local id, choice = offered.id, offered.choices[index]
    offered = nil
    for _, agent in ipairs(kChoiceAgents) do
        TextSet(agent, "")
    end
    print("Demo: the player picks \"" .. choice["First Line"] .. "\"")
    DlgSelectChoice(id, choice["Choice ID"])
end

-- The choice line under a click (by its height on the screen), or nil.
local function ChoiceAt(y)
    for index, agent in ipairs(kChoiceAgents) do
        if offered.choices[index] and math.abs(AgentGetScreenPos(agent).y - y) < kChoiceRowHalfHeight then
            return index
        end
    end
    return nil
end

local function Converse()
    talking = true
    print("Demo: the lamplighter's conversation begins")
    DlgRunAndWait(kDialog, kDialogStart)
    talking = false
    offered = nil
    print("Demo: the lamplighter's conversation is over")
end

function DemoTalkToTheLamplighter()
    local there = AgentGetPos(kLamplighter)
    print("Demo: the hero goes over to the lamplighter")
    WalkTo({x = there.x + kTalkDistance, y = there.y, z = there.z - kTalkDistance}, function()
        ThreadStart(Converse)
    end)
end

-- The left button's press (demo.imap): while choices are offered it picks the line under the cursor;
-- during the conversation nothing else; on the lamplighter the hero goes to talk; anywhere else he walks
-- to the floor point under the cursor (the walk boxes' point nearest to the ray through it).
function DemoClicked(event)
    if not playing then
        return
    end
    if offered then
        local index = ChoiceAt(event.y)
        if index then
            PickChoice(index)
        end
        return
    end
    if talking then
        return
    end
    if event.agentName == kLamplighter then
        DemoTalkToTheLamplighter()
        return
    end
    local target = WalkBoxesGetClickPos()
    if target then
        print("Demo: a click sends the hero to " .. Rounded(target))
        WalkTo(target)
    end
end

-- The cursor comes over a selectable agent (the input mapper's rollover events, demo.imap).
function DemoRolledOver(event)
    if playing then
        print("Demo: the cursor is over the " .. event.agentName)
    end
end

-- The camera follows the hero: the scripted player looks once it has settled.
local kMostFramesToSettle = 600
local function WaitForTheCamera()
    Yield()
    Yield()
    local frames = 0
    while not CameraGetSettled(kCamera) and frames < kMostFramesToSettle do
        frames = frames + 1
        Yield()
    end
end

-- The scripted player: the cursor goes where a player would put it and clicks there, through the
-- engine's own cursor and click (a left press and release where cursor 0 is, with the agent under it).
local kFramesToLookAgain = 3
local kEscapeKey = 27
local kSaveKey = 0x74 -- F5
local kLoadKey = 0x78 -- F9
-- Frames the scripted player waits for its load: the load takes one.
local kFramesToLoad = 30

local function Frames(count)
    for frame = 1, count do
        Yield()
    end
end

local function PointAt(world)
    CursorSetPos(CameraGetScreenPosFromWorldPos(kCamera, world))
end

-- Clicks where the cursor is, then waits for the walk the click started.
local function ClickAndWait()
    Yield()
    MouseClick()
    Frames(2)
    while walker and ThreadIsRunning(walker) do
        Yield()
    end
end

local function ClickAt(world)
    WaitForTheCamera()
    PointAt(world)
    ClickAndWait()
end

local function CursorLook()
    return ResourceGetName(CursorGetTexture())
end

-- Waits a frame at a time, at most `frames`, until the test holds.
local function WaitUntil(test, frames)
    for frame = 1, frames do
        if test() then
            return true
        end
        Yield()
    end
    return test()
end

local kMostFramesOfTheConversation = 3000

-- A picture of the next frame (taken only while a capture folder is set, for tests), with where on it
-- a thing to look at stands, in pixels.
local function Picture(name, what, screen)
    local size = RenderGetScreenResolution()
    print(string.format("Demo: picture %s shows %s at %d, %d", name, what, math.floor(screen.x * size.x),
                        math.floor(screen.y * size.y)))
    ScreenShot(name)
end

-- Over the hero's head, where his subtitles stand.
local kOverTheHead = 2.15
-- How far into the hero's three-second line its picture is taken, in the game's time: counted in frames,
-- the picture of a window whose frames grow long on a busy machine (a tenth of a second and more each)
-- would come after the line has ended and show no subtitle.
local kSecondsIntoTheLine = 0.5

-- A user preference the scripted player heeds: it saves and loads while the choices are offered instead
-- of picking one, and talks to the lamplighter again in the loaded game.
local kSaveDuringChoicesKey = "Demo Save During Choices"

local function SavesDuringChoices()
    local prefs = GetPreferences()
    return PropertyExists(prefs, kSaveDuringChoicesKey) and PropertyGet(prefs, kSaveDuringChoicesKey) == true
end

-- F5, then F9: the loaded game goes on in DemoResumeAfterLoad.
local function SaveAndLoad()
    InputMapperQueueEvent(kSaveKey, 0)
    Frames(2)
    InputMapperQueueEvent(kLoadKey, 0)
    -- A load ends this script state, this thread with it, in the frame its key is handled; a load that
    -- fails leaves the game as it was, and the run still ends.
    Frames(kFramesToLoad)
    print("Demo: the game was not loaded; the lantern is still " .. (LanternLitInTheLogic() and "lit" or "out"))
    InputMapperQueueEvent(kEscapeKey, 0)
end

-- A click on the first choice's line once the conversation offers its choices.
local function ClickTheFirstChoice()
    CursorSetPos(AgentGetScreenPos(kChoiceAgents[1]))
    Yield()
    MouseClick()
end

local function ScriptedPlayer()
    WaitForTheCamera()
    -- A point on the quay, then one in the water beyond its kerb.
    ClickAt({x = 1.5, y = 0, z = 3.5})
    WaitForTheCamera()
    Picture("after_walk", "the hero", AgentGetScreenPos(kHero))
    Yield()
    ClickAt({x = 0, y = -0.6, z = 9})
    -- Over the lamplighter the cursor turns into the speech bubble; a click on him starts the
    -- conversation once the hero stands before him.
    CursorSetPos(AgentGetSelectionScreenPos(kLamplighter))
    Frames(kFramesToLookAgain)
    print("Demo: over the lamplighter the cursor shows " .. CursorLook())
    ClickAndWait()
    PointAt({x = 2, y = 0, z = 0})
    Frames(kFramesToLookAgain)
    print("Demo: away from him the cursor shows " .. CursorLook())
    -- The first choice, picked with a click on its line.
    if not WaitUntil(function() return offered ~= nil end, kMostFramesOfTheConversation) then
        print("Demo: no choice was offered")
    else
        Frames(2)
        Picture("choices", "the first choice", AgentGetScreenPos(kChoiceAgents[1]))
        Yield()
        if SavesDuringChoices() then
            print("Demo: the scripted player saves and loads while the choices are offered")
            SaveAndLoad()
            return
        end
        ClickTheFirstChoice()
        -- The click is handed out, and the line begins, in the next frame.
        Yield()
        Sleep(kSecondsIntoTheLine)
        local hero = AgentGetPos(kHero)
        Picture("subtitle", "the hero's subtitle",
                CameraGetScreenPosFromWorldPos(kCamera, {x = hero.x, y = hero.y + kOverTheHead, z = hero.z}))
    end
    WaitUntil(function() return not talking end, kMostFramesOfTheConversation)
    print("Demo: the scripted player saves and loads the game")
    SaveAndLoad()
end

-- In a game saved while the choices were offered the lantern is still out: the scripted player talks to
-- the lamplighter again, picks the first choice and, the conversation over, presses Escape.
local function ScriptedPlayerTalksAgain()
    WaitForTheCamera()
    CursorSetPos(AgentGetSelectionScreenPos(kLamplighter))
    Frames(kFramesToLookAgain)
    ClickAndWait()
    if not WaitUntil(function() return offered ~= nil end, kMostFramesOfTheConversation) then
        print("Demo: no choice was offered")
    else
        Frames(2)
        ClickTheFirstChoice()
    end
    WaitUntil(function() return not talking end, kMostFramesOfTheConversation)
    print("Demo: after talking again, the lantern is " .. (LanternLitInTheLogic() and "lit" or "out"))
    print("Demo: the scripted player is done")
    InputMapperQueueEvent(kEscapeKey, 0)
end

-- ---- saving and loading by key ----

-- F5 saves the harbour as the player left it (the journal says the story is told); F9 loads it back.
local kSaveName = "harbour"
local kJournal = "demo_journal.prop"
local kChapterKey = "Demo Chapter"
local kChapterPlaying = 3

function DemoSaveKey(event)
    if not playing then
        return
    end
    local journal = SaveLoadGetRuntimeProperties(kJournal)
    if PropertyExists(journal, kChapterKey) then
        PropertySet(journal, kChapterKey, kChapterPlaying)
    else
        PropertyCreate(journal, kChapterKey, "int", kChapterPlaying)
    end
    local saved = SaveGame(kSaveName)
    if not saved then
        print("Demo: F5 could not save " .. kSaveName)
        return
    end
    print("Demo: F5 saved " .. saved .. " with the lantern " .. (LanternLitInTheLogic() and "lit" or "out"))
end

function DemoLoadKey(event)
    if not playing then
        return
    end
    print("Demo: F9 loads " .. kSaveName)
    LoadGame(kSaveName)
end

-- Whether the loaded game was saved while the player played (the boot script then skips the story).
function DemoStoryIsTold()
    local journal = SaveLoadGetRuntimeProperties(kJournal)
    return PropertyExists(journal, kChapterKey) and PropertyGet(journal, kChapterKey) == kChapterPlaying
end

-- The conversation's set-up: the Dlg system's offered choices reach DemoChoicesOffered (added once for
-- each script state: the boot script of a loaded game runs in a new one), and their lines ride in front
-- of the camera.
local function PrepareTheConversation()
    DlgAddCallbackChoicesAvailable("DemoChoicesOffered")
    for index, agent in ipairs(kChoiceAgents) do
        AgentAttach(agent, kCamera)
        AgentSetPos(agent, kChoicePlaces[index])
        TextSet(agent, "")
    end
end

-- The story is told: the camera, which the greeting took along with the hero, goes back to its place
-- and, as a navigation camera looking at the hero, turns to follow him wherever he walks; clicks walk
-- him from now on.
function DemoBeginPlay()
    AgentDetach(kCamera)
    AgentSetPos(kCamera, kCameraHome)
    AgentSetRot(kCamera, {x = 0, y = 0, z = 0})
    CameraSetNavMode(kCamera, "eLookAt")
    PrepareTheConversation()
    ShowTheLantern(LanternLitInTheLogic())
    playing = true
    if IsRunningUnattended() then
        print("Demo: a scripted player takes over")
        ThreadStart(ScriptedPlayer)
    else
        print("Demo: the harbour is yours: click the quay to walk, click the lamplighter to talk, F5 saves and " ..
              "F9 loads; Escape or the window's close button ends the run")
    end
end

-- A game saved while the player played is loaded: the harbour opens again as it was saved (the hero where
-- he stood, the lantern as the game logic has it) and the player plays on; a scripted player looks at the
-- lantern and presses Escape, or first talks again when it saved during the choices.
function DemoResumeAfterLoad()
    print("Demo: the loaded game goes on where the player saved it")
    SceneOpen("demo", "DemoHarbourReopened")
end

function DemoHarbourReopened()
    DemoTry("playing on", function()
        print("Demo: after loading, the lantern is " .. (LanternLitInTheLogic() and "lit" or "out"))
        playing = true
        PrepareTheConversation()
        ShowTheLantern(LanternLitInTheLogic())
        CameraSetNavMode(kCamera, "eLookAt")
        if IsRunningUnattended() and SavesDuringChoices() and not LanternLitInTheLogic() then
            ThreadStart(ScriptedPlayerTalksAgain)
        elseif IsRunningUnattended() then
            print("Demo: the scripted player is done")
            InputMapperQueueEvent(kEscapeKey, 0)
        end
    end)
end
