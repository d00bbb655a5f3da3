-- Arrays made at their final size: filling one never grows it, which for a
-- million entries saves a score of reallocations, each copying and rehashing
-- what was there. LuaJIT has table.new; for the other Luas, scorlane.lua hands
-- over the native module's newtable when it finds the module. Without either,
-- an array starts empty and grows as before.

local A = {}

local hasTableNew, tableNew = pcall(require, "table.new")
local make = hasTableNew and tableNew or nil

--- A table with room for `count` array entries.
function A.new(count)
  if make then return make(count, 0) end
  return {}
end

--- Takes the native module's maker, `newtable(narray, nhash)`, where LuaJIT's
-- is not there.
function A.useNative(newtable)
  if not hasTableNew then make = newtable end
end

return A
