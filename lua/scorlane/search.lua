-- Binary searches over sorted lists, shared by the helpers. Each compares
-- list[i], or list[i][field] when a field is given (a loop of each kind: the
-- searches run per query and per conversion, and a test per step would cost).

local floor = math.floor

local M = {}

--- Index of the last entry of `list` that is <= value, for a list sorted that
-- way; 0 when there is none.
function M.lastAtOrBefore(list, value, field)
  local low, high = 1, #list
  local found = 0
  if field then
    while low <= high do
      local middle = floor((low + high) / 2)
      if list[middle][field] <= value then
        found, low = middle, middle + 1
      else
        high = middle - 1
      end
    end
  else
    while low <= high do
      local middle = floor((low + high) / 2)
      if list[middle] <= value then
        found, low = middle, middle + 1
      else
        high = middle - 1
      end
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
  if field then
    while low <= high do
      local middle = floor((low + high) / 2)
      if list[middle][field] >= value then
        found, high = middle, middle - 1
      else
        low = middle + 1
      end
    end
  else
    while low <= high do
      local middle = floor((low + high) / 2)
      if list[middle] >= value then
        found, high = middle, middle - 1
      else
        low = middle + 1
      end
    end
  end
  return found
end

return M
