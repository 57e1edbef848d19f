-- The demo's story: a preference that counts the runs, the story's state in the game logic, a line of
-- the language database, the demo's scene with a visitor who comes and goes and a list of lamps kept by
-- its scene agent, a save loaded back, and script threads that take turns across frames, change the
-- hero's properties, play the hero's greeting, throw a ball, run the harbour's Dlg dialog and end the run when
-- they are done.

local kRunCountKey = "Demo Run Count"
local kFramesBeforeGreeting = 5

-- Reads the count of runs from the preferences, adds this run and writes the user's preferences back.
function DemoCountRuns()
    local prefs = GetPreferences()
    local runs = 1
    if PropertyExists(prefs, kRunCountKey) then
        runs = PropertyGet(prefs, kRunCountKey) + 1
        PropertySet(prefs, kRunCountKey, runs)
    else
        PropertyCreate(prefs, kRunCountKey, "int", runs)
    end
    SavePrefs()
    print("Demo: run " .. runs .. " with these preferences")
end

-- The game-logic state, "runtime_game_logic.prop", is made by the engine at start-up: the story keeps
-- how many lamps are lit there and reads it back.
function DemoKeepLampsInGameLogic()
    local logic = "runtime_game_logic.prop"
    PropertyCreate(logic, "Demo Lamps Lit", "int", 3)
    print("Demo: the game logic says " .. PropertyGet(logic, "Demo Lamps Lit") .. " lamps are lit")
end

-- A line of the game's language database by its id: "english.langdb" became current at start-up, and
-- the text comes without its director's comment.
function DemoReadLine()
    print("Demo: line 1 reads \"" .. LanguageGetTextFromID("english", 1) .. "\"")
end

-- The harbour's Dlg dialog (intro.dlog, made by "cvpack dlog"): the cache reads its folder, its nodes of
-- each kind and its own language database.
function DemoLoadDlg()
    local dlg = Load("intro.dlog")
    print("Demo: the Dlg dialog intro.dlog " .. (dlg and "is loaded" or "is missing"))
end

-- The harbour's state as the game's server would get it: JSON text, read back into a table.
function DemoJsonRoundTrip()
    local text = HttpToJson({ "harbour", 3, true, { lamps = 2 } })
    local back = HttpParseJson(text)
    print("Demo: JSON " .. text .. " reads back " .. back[1] .. " with " .. back[4].lamps .. " lamps")
end

-- Asks for the demo's scene: the next scene step opens it, then runs "DemoSceneOpened()".
function DemoOpenScene()
    SceneOpen("demo", "DemoSceneOpened")
    print("Demo: opening demo.scene")
end

-- The scene is open: the names of its agents, and a visitor made from the hero's class who leaves again
-- at the next scene step.
function DemoSceneOpened()
    DemoTry("meeting the visitor", function()
        print("Demo: demo.scene holds " .. table.concat(SceneGetAgentNames("demo"), ", "))
        local visitor = AgentCreate("visitor", "class_hero", {x = 1, y = 0, z = 0})
        print("Demo: the " .. AgentGetName(visitor) .. " came in")
        AgentAddOnDestroyCallback(visitor, function() print("Demo: the visitor left") end)
        AgentDestroy(visitor)
    end)
    DemoTry("naming the sign", DemoNameTheSign)
    DemoTry("listing the lamps", DemoListLamps)
    DemoTry("lighting the hero", DemoLightTheHero)
    DemoTry("speaking a line", DemoSpeakLine)
end

-- The scene calls the sign "QUAY", but its text object shows the words of the text node "sign" of
-- intro.dlog, which the scene names as its Dlg source (without the words' bracketed direction).
function DemoNameTheSign()
    print("Demo: the sign reads \"" .. DlgGetTextNodeText("intro.dlog", "sign") .. "\" from intro.dlog")
end

-- The lamp joins the light group "harbour" besides "default", and every texture of the hero's mesh is lit
-- by that group alone: the lamp still lights the hero, other lights of the default group no longer do.
function DemoLightTheHero()
    LightAddGroup("lamp", "default")
    LightAddGroup("lamp", "harbour")
    ShaderSetLightGroup("hero", "harbour")
    local _, vertices = MeshGetVertCount("hero.d3dmesh")
    print("Demo: the harbour lamp lights the hero's " .. vertices .. " vertices")
end

-- A subtitle appears: its text as the player reads it, its speaker's agent and its time on screen.
function DemoSubtitleShown(id)
    print("Demo: a subtitle reads \"" .. SubtitleGetText(id) .. "\" from " .. SubtitleGetPrefix(id) .. " (agent "
        .. SubtitleGetAgentName(id) .. ") for " .. SubtitleGetLength(id) .. " s")
end

-- The hero greets the lamplighter: the line's chore plays on the hero, whose text object shows the line's
-- subtitle (without the director's comment) for the line's three seconds. An english game starts with
-- subtitles off; this player turns them on, and the second lip sync too.
function DemoSpeakLine()
    SubtitleSetCreateCallback("DemoSubtitleShown")
    PropertySet(GetPreferences(), "Enable Subtitles", true)
    PropertySet(GetPreferences(), "Enable LipSync 2.0", true)
    ChorePlay("hello.chore")
    print("Demo: the hero speaks his line")
    ThreadStart(DemoWatchTheHerosMouth)
end

-- With "Enable LipSync 2.0" on, the line's phoneme track becomes a chore of the mouth animations of the
-- hero's phoneme table (hero.ptable), which opens his mouth ("Mouth Open") during the line.
local kFramesOfTheLine = 600

function DemoWatchTheHerosMouth()
    local props = AgentFind("hero").mProps
    for frame = 1, kFramesOfTheLine do
        if PropertyGet(props, "Mouth Open") > 0 then
            print("Demo: lip sync opens the hero's mouth during his line")
            return
        end
        Yield()
    end
    print("Demo: the hero's mouth stayed shut")
end

-- The scene agent keeps the names of the harbour's lamps in a set of strings; the story fills it and
-- walks it element by element.
function DemoListLamps()
    local props = SceneGetSceneAgent("demo").mProps
    PropertyCreate(props, "Demo Lamp Names", "Set<String,less<String>>")
    local lamps = PropertyGet(props, "Demo Lamp Names")
    for _, name in ipairs({"quay", "harbour", "lighthouse"}) do
        ContainerInsertElement(lamps, name)
    end
    for i = 0, ContainerGetNumElements(lamps) - 1 do
        print("Demo: the scene's lamp list " .. ContainerGetElementName(lamps, i) .. ": " ..
              ContainerGetElement(lamps, i))
    end
end

-- A save and its load. The hero steps aside and the game is saved in "slot1" with the story's journal, a
-- run-time property set; then he wanders off and the save is loaded back. The engine tears the harbour
-- down and runs the boot script again, and the hero comes back where he stood when the game was saved.
local kSaveName = "slot1"
local kJournal = "demo_journal.prop"

local function PositionText(p)
    return p.x .. ", " .. p.y .. ", " .. p.z
end

function DemoSaveThenLoad()
    SceneOpen("demo", "DemoSaveTheHarbour")
    print("Demo: opening the harbour to save it")
end

function DemoSaveTheHarbour()
    DemoTry("saving the game", function()
        AgentSetPos("hero", {x = 0.5, y = 0, z = 2})
        PropertyCreate(SaveLoadGetRuntimeProperties(kJournal), "Demo Chapter", "int", 2)
        print("Demo: saved " .. SaveGame(kSaveName) .. " with the hero at " .. PositionText(AgentGetPos("hero")))
        AgentSetPos("hero", {x = 3, y = 0, z = 2})
        print("Demo: the hero wandered off to " .. PositionText(AgentGetPos("hero")))
        LoadGame(kSaveName)
        print("Demo: the game loads " .. kSaveName)
    end)
end

-- The loaded game: the journal came back with the save, and the hero, once the scene has made him again,
-- stands where the save put him.
function DemoShowLoadedGame()
    local chapter = PropertyGet(SaveLoadGetRuntimeProperties(kJournal), "Demo Chapter")
    print("Demo: loaded " .. kSaveName .. " at chapter " .. chapter)
    ThreadStart(function()
        while not AgentExists("hero") do
            Yield()
        end
        print("Demo: the hero is back at " .. PositionText(AgentGetPos("hero")))
    end)
end

-- The lamplighter lights one lamp a frame.
local function Lamplighter()
    for lamp = 1, 3 do
        print("Demo: lamp " .. lamp .. " lit")
        Sleep(0)
    end
end

-- The tide comes in after a fiftieth of a second.
local function Tide()
    Sleep(0.02)
    print("Demo: the tide came in")
end

-- The hero's properties, once the scene has made the hero (a frame at a time until then).
local function HeroProps()
    while not AgentExists("hero") do
        Yield()
    end
    return AgentFind("hero").mProps
end

-- The walker speeds the hero up a step a frame; a key callback reports each new speed when the frame's
-- changed sets are handed out, after the script step.
local function Walker()
    local props = HeroProps()
    local report = function(key, value)
        print("Demo: the hero walks at " .. value)
    end
    PropertyAddKeyCallback(props, "Walk Speed", report)
    for step = 1, 2 do
        PropertySet(props, "Walk Speed", PropertyGet(props, "Walk Speed") + 0.25)
        print("Demo: the walker sped the hero up")
        Sleep(0)
    end
    -- The wave drives the speed every frame later on: the walker stops listening once it is done.
    PropertyRemoveKeyCallback(props, "Walk Speed", report)
end

-- The stroller walks the hero a few steps up the quay, a little each frame: his walk animator plays his
-- walk cycle as he moves, and his feet sound the two footsteps in turn. Back where he started, he stops.
local kStrollFrames = 120
local kStrollStep = 0.025
local function Stroller()
    HeroProps()
    local start = AgentGetPos("hero")
    print("Demo: the hero strolls up the quay")
    for frame = 1, kStrollFrames do
        AgentSetPos("hero", {x = start.x, y = start.y, z = start.z + frame * kStrollStep})
        Yield()
    end
    print("Demo: the hero strolled to " .. PositionText(AgentGetPos("hero")))
    AgentSetPos("hero", start)
end

-- The lantern keeper fills the hero's lantern, then it burns down a half a frame.
local function LanternKeeper()
    local props = HeroProps()
    Sleep(0)
    PropertyCreate(props, "Demo Lantern Oil", "float", 1)
    while PropertyGet(props, "Demo Lantern Oil") > 0 do
        print("Demo: the lantern holds " .. PropertyGet(props, "Demo Lantern Oil"))
        Sleep(0)
        PropertySet(props, "Demo Lantern Oil", PropertyGet(props, "Demo Lantern Oil") - 0.5)
    end
    print("Demo: the lantern is empty")
end

-- The hero's greeting, a step at a time: the hero waves, then the greeting chore plays (the camera holds
-- on the hero while a footstep sounds) and the thread waits for its end, then a footstep of its own is
-- played and waited for through its controller.
local function Greeter()
    HeroProps()
    -- The harbour is seen whole for a few frames before the camera holds on the hero.
    for frame = 1, kFramesBeforeGreeting do
        Yield()
    end
    local hero = AgentFind("hero")
    local wave = PlayAnimation(hero, "wave")
    print("Demo: the hero waves for " .. ControllerGetLength(wave) .. " s")
    -- The wave's property track raises the hero's hand: the frame's animation update sets the key.
    local props = hero.mProps
    for frame = 1, kFramesBeforeGreeting do
        if PropertyGet(props, "Demo Hand Height") ~= 0 then
            break
        end
        Yield()
    end
    print("Demo: the wave raised the hero's hand to " .. PropertyGet(props, "Demo Hand Height"))
    ChorePlayAndWait("greet.chore")
    print("Demo: the greeting chore ended")
    local step = SoundPlay("footstep")
    print("Demo: a footstep of " .. ControllerGetLength(step) .. " s sounds")
    ControllerWait(step)
    print("Demo: the footstep ended")
end

-- The harbour's Dlg dialog intro.dlog: the Dlg system's callbacks print what the dialog does, by the id of
-- its run (an exchange's by the Dlg and the times it was played before).
function DemoOnDialogBegin(id)
    print("Demo: Dlg dialog " .. id .. " begins")
end

function DemoOnDialogEnd(id)
    print("Demo: Dlg dialog " .. id .. " ends")
end

function DemoOnExchangeBegin(dlg, node, id, count)
    print("Demo: Dlg dialog " .. id .. " of " .. dlg .. " begins an exchange (played " .. count .. " times before)")
end

function DemoOnExchangeEnd(dlg, node, id, count)
    print("Demo: Dlg dialog " .. id .. " of " .. dlg .. " ends an exchange")
end

function DemoSetDialogCallbacks()
    DlgAddCallbackDialogBegin("DemoOnDialogBegin")
    DlgAddCallbackDialogEnd("DemoOnDialogEnd")
    DlgSetCallbackNodeBegin("DemoOnExchangeBegin", "exchange")
    DlgSetCallbackNodeEnd("DemoOnExchangeEnd", "exchange")
end

-- The talker runs the dialog from its start node once the hero stands in the harbour and waits for its
-- end: its greeting exchange plays the hero's line chore, whose subtitle his text object shows.
local function Talker()
    HeroProps()
    DlgRunAndWait("intro.dlog", "start")
    print("Demo: the dialog is over")
end

-- The pointer: once the hero stands still in the harbour (the stroller is back) the cursor goes to where
-- his box is drawn and names the agent under it; then the hero steps into the gate, whose trigger greets
-- him the frame after, and steps back to where he stood.
local function Pointer(stroller)
    while not AgentExists("hero") or ThreadIsRunning(stroller) do
        Yield()
    end
    Yield()
    CursorSetPos(AgentGetSelectionScreenPos("hero"))
    local under = AgentAtCursorPos()
    print("Demo: the cursor is over " .. (under and AgentGetName(under) or "nothing"))
    local home = AgentGetPos("hero")
    AgentSetPos("hero", {x = -3, y = 0, z = 2})
    Yield()
    Yield()
    AgentSetPos("hero", home)
end

-- The cameraman, once the pointer is done, sends the navigation camera orbiting the hero, moves the
-- hero and waits until the camera has settled behind him again.
local function Cameraman(pointer)
    while not AgentExists("hero") or ThreadIsRunning(pointer) do
        Yield()
    end
    CameraSetNavMode("cam", "eOrbit")
    local before = AgentGetPos("cam")
    print("Demo: the camera starts at " .. PositionText(before))
    local home = AgentGetPos("hero")
    AgentSetPos("hero", {x = home.x + 3, y = home.y, z = home.z})
    Yield()
    Yield()
    local frames = 0
    while not CameraGetSettled("cam") and frames < 600 do
        frames = frames + 1
        Yield()
    end
    local after = AgentGetPos("cam")
    print("Demo: the camera settled at " .. PositionText(after))
    if after.x ~= before.x or after.z ~= before.z then
        print("Demo: the camera followed the hero")
    end
    CameraSetNavMode("cam", "eNone")
    AgentSetPos("hero", home)
end

-- The pathfinder, once the camera is back, walks the hero over the quay's walk boxes at twice his pace
-- to a corner of the quay, saying whether the path reaches it, and then back home, waiting for each walk.
local function Pathfinder(cameraman)
    while not AgentExists("hero") or ThreadIsRunning(cameraman) do
        Yield()
    end
    local home = AgentGetPos("hero")
    PathAgentSetSpeedScale("hero", 2)
    PathAgentTo("hero", {x = -1, y = 0, z = 3.5})
    print("Demo: the hero's path reaches its end: " .. tostring(PathAgentDoesPathReachDestination("hero")))
    PathAgentWait("hero")
    print("Demo: the hero walked to " .. PositionText(AgentGetPos("hero")))
    PathAgentToAndWait("hero", home)
    print("Demo: the hero walked back to " .. PositionText(AgentGetPos("hero")))
    PathAgentSetSpeedScale("hero", 1)
end

-- The gate's trigger calls this by its default name when the hero steps into it.
function heroEnteredgate()
    print("Demo: the hero entered the gate")
end

-- The ball's done callback, named to the physics movement: it hears the ball's name when it lands.
local ballLanded = false
function DemoBallLanded(name)
    print("Demo: " .. name .. " landed")
    ballLanded = true
end

-- The thrower makes a ball on the quay once the harbour has been seen for a few frames and throws it in
-- an arc under gravity onto a point beside the hero, which it reaches after one second.
local function Thrower()
    HeroProps()
    for frame = 1, kFramesBeforeGreeting do
        Yield()
    end
    local ball = AgentCreate("ball", "class_ball", {x = -1, y = 0, z = 2})
    PhysicsSetDoneMovingCallback("DemoBallLanded")
    PhysicsMoveAgentToByTime(ball, {x = 1, y = 0, z = 3}, 1, true, true)
    print("Demo: the ball is thrown")
    while not ballLanded do
        Yield()
    end
end

-- The key K, mapped by demo.imap: the mapper calls this when a press of it is handed out.
function DemoKeyPressed(event)
    print("Demo: key " .. event.code .. " pressed for controller " .. event.controller)
    keyPressed = true
end

-- Cursor 0 takes the cursor module's look (the arrow of the archive) and is shown: the renderer draws it
-- over every frame from now on.
function DemoShowCursor()
    CursorSet("module_cursor.prop")
    CursorHide(false)
end

-- The mapper of the demo's keys receives input from the next frame on.
function DemoMapKeys()
    InputMapperActivate("demo.imap")
end

-- The typist presses K as a script does, by queuing the key; the next frame's input step hands it to
-- the active mapper. It gives up after a while rather than hold the run open.
local kFramesForTheKey = 30
local function Typist()
    Yield()
    InputMapperQueueEvent(75, 0)
    for frame = 1, kFramesForTheKey do
        if keyPressed then
            return
        end
        Yield()
    end
    print("Demo: the key was never handed out")
end

-- Escape, mapped by demo.imap, ends the run: the player's way out beside the window's close button.
function DemoEscapePressed(event)
    print("Demo: Escape pressed")
    print("Demo: quitting")
    DemoTry("quitting", EngineQuit)
end

-- The watchman waits, a frame at a time, until the others are done; then the harbour is the player's
-- (demo_play.lua) until Escape or the window's close button ends the run.
local function Watchman(...)
    while ThreadIsRunning(...) do
        Yield()
    end
    print("Demo: all threads done")
    DemoBeginPlay()
end

function DemoStartThreads()
    local lamplighter = ThreadStart(Lamplighter)
    local tide = ThreadStart(Tide)
    local walker = ThreadStart(Walker)
    local keeper = ThreadStart(LanternKeeper)
    local greeter = ThreadStart(Greeter)
    local talker = ThreadStart(Talker)
    local stroller = ThreadStart(Stroller)
    local pointer = ThreadStart(Pointer, stroller)
    local cameraman = ThreadStart(Cameraman, pointer)
    local thrower = ThreadStart(Thrower)
    local pathfinder = ThreadStart(Pathfinder, cameraman)
    local typist = ThreadStart(Typist)
    ThreadStart(Watchman, lamplighter, tide, walker, keeper, greeter, talker, pointer, stroller, cameraman, thrower,
                pathfinder, typist)
end
