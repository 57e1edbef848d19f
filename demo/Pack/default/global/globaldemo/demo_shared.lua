-- What every archive of the demo shares. It lies in the global archive globaldemo.cvarch, the fallback
-- of the archives whose names hold "demo".

local shared = {}

function shared.Greeting()
    return "hello from the global archive"
end

return shared
