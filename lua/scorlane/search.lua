-- Binary search over sorted lists, shared by the helpers.

local floor = math.floor

--- Index of the last entry of `list` that is <= value (or whose `field` is,
-- when a field is given), for a list sorted that way; 0 when there is none.
return function(list, value, field)
  local low, high = 1, #list
  local found = 0
  while low <= high do
    local middle = floor((low + high) / 2)
    local entry = list[middle]
    if field then entry = entry[field] end
    if entry <= value then
      found = middle
      low = middle + 1
    else
      high = middle - 1
    end
  end
  return found
end
