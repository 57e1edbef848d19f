-- The Dlg demo's boot script: the second demo game, which plays intro.dlog through the Dlg system. It sets
-- the Dlg callbacks (each prints what it hears), runs the dialog from its start node and waits for its
-- end in a script thread, takes the first choice it is offered and quits. It ships enciphered as
-- Pack/default/_boot.lenc.

print("Dlg demo: boot script started")

function DlgDemoBegins(id)
    print("Dlg demo: dialog " .. id .. " begins")
end

function DlgDemoEnds(id)
    print("Dlg demo: dialog " .. id .. " ends")
end

-- Node callbacks are called with the Dlg's name, the node's reference ("dlg_id: ..."), the instance id and
-- the node's execution count.
local lineNodes = 0
function DlgDemoLine(dlg, node, id, count)
    lineNodes = lineNodes + 1
    print("Dlg demo: line node " .. lineNodes .. " of " .. dlg .. " begins (played " .. count .. " times before)")
end

-- The player always takes the first choice offered.
function DlgDemoChoices(id)
    local choices = DlgGetChoices(id)
    local first = choices[1]
    if not first then
        print("Dlg demo: no choice to take")
        return
    end
    print("Dlg demo: " .. #choices .. " choices offered, taking \"" .. first["First Line"] .. "\"")
    DlgSelectChoice(id, first["Choice ID"])
end

print("Dlg demo: the Dlg system is " .. (DlgIs20SystemEnabled() and "on" or "off"))
DlgAddCallbackDialogBegin("DlgDemoBegins")
DlgAddCallbackDialogEnd("DlgDemoEnds")
DlgAddCallbackChoicesAvailable("DlgDemoChoices")
DlgSetCallbackNodeBegin("DlgDemoLine", "exchange")

ThreadStart(function()
    DlgRunAndWait("intro", "start")
    -- The end of the run wakes the thread before the Dlg manager retires the instance (which calls the
    -- dialog-end callbacks): one frame later the dialog has ended for everyone.
    Yield()
    print("Dlg demo: the dialog is over")
    EngineQuit()
end)
