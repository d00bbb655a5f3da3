-- Binary searches over sorted lists, shared by the helpers. Each compares
-- list[i], or list[i][field] when a field is given.

local floor = math.floor

local M = {}

--- Index of the last entry of `list` that is <= value, for a list sorted that
-- way; 0 when there is none.
function M.lastAtOrBefore(list, value, field)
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

--- Index of the first entry among list[1] to list[last] (the whole list when
-- `last` is not given) that is >= value, for a list sorted that way; last + 1
-- when there is none.
function M.firstAtOrAfter(list, value, field, last)
  local low, high = 1, last or #list
  local found = high + 1
  while low <= high do
    local middle = floor((low + high) / 2)
    local entry = list[middle]
    if field then entry = entry[field] end
    if entry >= value then
      found = middle
      high = middle - 1
    else
      low = middle + 1
    end
  end
  return found
end

return M
