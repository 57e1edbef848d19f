-- The demo game's boot script. The engine runs "_boot.lua" on its first frame in a fresh script state;
-- it ships enciphered beside the game's archives, as Pack/default/_boot.lenc.

print("Demo: boot script started")

-- Runs one part of the demo as a protected call: a part that fails (for instance because an engine
-- function it needs is missing) says why, and the parts after it still run.
function DemoTry(part, fn, ...)
    local ok, problem = pcall(fn, ...)
    if not ok then
        print("Demo: " .. part .. " failed: " .. tostring(problem))
    end
    return ok
end

-- A module from the global archive (Pack/default/global/globaldemo.cvarch), which answers for the names
-- the game's archive demo.cvarch does not hold.
DemoTry("loading the shared script", function()
    local shared = require("demo_shared.lua")
    print("Demo: " .. shared.Greeting())
end)

-- The story from the game's archive (Pack/default/demo.cvarch).
DemoTry("loading the story", dofile, "demo_story.lua")
-- The player's part, once the story is told: walking by clicks, talking to the lamplighter.
DemoTry("loading the player's part", dofile, "demo_play.lua")

-- A fresh start opens the harbour, saves the game and loads the save back: the engine then runs this
-- script again with the global "loaded" true, and the story is told in the loaded game.
if not loaded then
    DemoTry("saving the harbour", function() DemoSaveThenLoad() end)
    return
end
-- A game the player saved (F5) after the story goes on where it was saved, without the story.
if DemoStoryIsTold() then
    DemoTry("mapping the keys", function() DemoMapKeys() end)
    DemoTry("showing the cursor", function() DemoShowCursor() end)
    DemoTry("going on after the load", function() DemoResumeAfterLoad() end)
    print("Demo: boot script done")
    return
end
DemoTry("looking at the loaded game", function() DemoShowLoadedGame() end)

DemoTry("counting the runs", function() DemoCountRuns() end)
DemoTry("keeping the game logic", function() DemoKeepLampsInGameLogic() end)
DemoTry("reading a line", function() DemoReadLine() end)
DemoTry("loading the Dlg dialog", function() DemoLoadDlg() end)
DemoTry("turning the harbour into JSON", function() DemoJsonRoundTrip() end)
DemoTry("setting the dialog callbacks", function() DemoSetDialogCallbacks() end)
DemoTry("opening the scene", function() DemoOpenScene() end)
DemoTry("mapping the keys", function() DemoMapKeys() end)
DemoTry("showing the cursor", function() DemoShowCursor() end)
DemoTry("starting the script threads", function() DemoStartThreads() end)

print("Demo: boot script done")
