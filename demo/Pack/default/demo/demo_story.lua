-- The demo's story: a preference that counts the runs, the story's state in the game logic, a line of
-- the language database, the demo's scene with a visitor who comes and goes, and script threads that take turns across frames and end the run when they
-- are done.

local kRunCountKey = "Demo Run Count"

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

-- The watchman waits, a frame at a time, until the others are done, then ends the run.
local function Watchman(lamplighter, tide)
    while ThreadIsRunning(lamplighter, tide) do
        Yield()
    end
    print("Demo: all threads done")
    print("Demo: quitting")
    DemoTry("quitting", EngineQuit)
end

function DemoStartThreads()
    local lamplighter = ThreadStart(Lamplighter)
    local tide = ThreadStart(Tide)
    ThreadStart(Watchman, lamplighter, tide)
end
