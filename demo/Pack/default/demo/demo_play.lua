-- The player's part of the demo: once the story is told the harbour is the player's. A click on the quay
-- walks the hero there along the walk boxes (his walk cycle and his footsteps play as he goes) while the
-- navigation camera turns to follow him; a click beyond the quay walks him to the nearest point of it.
-- The cursor over the lamplighter turns into a speech bubble (his rollover module), and a click on him
-- sends the hero over to talk. In a run nobody watches (headless, or under a frame cap) a scripted player
-- makes the same moves through the engine's own cursor and click, then presses Escape.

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

-- Walks the hero to the point; a walk already under way gives way to the new one.
local function WalkTo(target)
    if walker and ThreadIsRunning(walker) then
        ThreadKill(walker)
    end
    PathAgentTo(kHero, target)
    walker = ThreadStart(function()
        PathAgentWait(kHero)
        local at = AgentGetPos(kHero)
        print("Demo: the hero reached " .. Rounded(at) ..
              (OnTheWalkBoxes(at) and " on the walk boxes" or " off the walk boxes"))
    end)
end

function DemoTalkToTheLamplighter()
    local there = AgentGetPos(kLamplighter)
    print("Demo: the hero goes over to the lamplighter")
    WalkTo({x = there.x + kTalkDistance, y = there.y, z = there.z - kTalkDistance})
end

-- The left button's press (demo.imap): on the lamplighter the hero goes to talk; anywhere else he walks
-- to the floor point under the cursor (the walk boxes' point nearest to the ray through it).
function DemoClicked(event)
    if not playing then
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

local function ScriptedPlayer()
    WaitForTheCamera()
    -- A point on the quay, then one in the water beyond its kerb.
    ClickAt({x = 1.5, y = 0, z = 3.5})
    ClickAt({x = 0, y = -0.6, z = 9})
    -- Over the lamplighter the cursor turns into the speech bubble; a click on him, and away again.
    CursorSetPos(AgentGetSelectionScreenPos(kLamplighter))
    Frames(kFramesToLookAgain)
    print("Demo: over the lamplighter the cursor shows " .. CursorLook())
    ClickAndWait()
    PointAt({x = 2, y = 0, z = 0})
    Frames(kFramesToLookAgain)
    print("Demo: away from him the cursor shows " .. CursorLook())
    print("Demo: the scripted player is done")
    InputMapperQueueEvent(kEscapeKey, 0)
end

-- The story is told: the camera, which the greeting took along with the hero, goes back to its place
-- and, as a navigation camera looking at the hero, turns to follow him wherever he walks; clicks walk
-- him from now on.
function DemoBeginPlay()
    AgentDetach(kCamera)
    AgentSetPos(kCamera, kCameraHome)
    AgentSetRot(kCamera, {x = 0, y = 0, z = 0})
    CameraSetNavMode(kCamera, "eLookAt")
    playing = true
    if IsRunningUnattended() then
        print("Demo: a scripted player takes over")
        ThreadStart(ScriptedPlayer)
    else
        print("Demo: the harbour is yours: click the quay to walk, click the lamplighter to talk; Escape or " ..
              "the window's close button ends the run")
    end
end
