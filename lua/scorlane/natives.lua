-- The native module's helpers that the Lua helpers hand their heaviest loops
-- to, where scorlane.lua found the module and where they are faster than the
-- loops themselves: under PUC Lua. LuaJIT compiles the loops, which then
-- outrun any call through the Lua C interface; without the native module the
-- loops run as they are.

local N = {}

--- Takes the helpers of the native module `core`.
function N.use(core)
  if rawget(_G, "jit") then return end
  N.sortnotes = core.sortnotes
end

return N
