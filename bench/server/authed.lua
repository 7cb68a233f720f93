-- Requests as signed-in players for wrk, sessions read from $WRK_OUT.* (see signin.lua).
-- WRK_MODE=around: the player's place on the board; WRK_MODE=submit: each session sends the
-- replay in $WRK_REPLAY (base64) once, as an offline run.
local counter = 0
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end

local tokens, at, mode, body, id, step = {}, 0, os.getenv("WRK_MODE") or "around", nil, 0, 1
function init(args)
  id = wrk.thread:get("id")
  local prefix = os.getenv("WRK_OUT") or "/tmp/rollway-load"
  for t = 0, 63 do
    local f = io.open(prefix .. "." .. t, "r")
    if f then
      for line in f:lines() do
        local tok = line:match("^%S+ (%S+)")
        if tok then table.insert(tokens, tok) end
      end
      f:close()
    end
  end
  if mode == "submit" then
    local f = assert(io.open(os.getenv("WRK_REPLAY"), "r"))
    body = string.format('{"board":"rollway_high_score","offline":true,"replay":"%s"}', f:read("*a"):gsub("%s", ""))
    f:close()
    -- Threads take turns through the sessions, so no session sends twice.
    at, step = id, tonumber(os.getenv("WRK_THREADS") or "4")
  end
end

function request()
  if mode == "submit" then
    at = at + step
    local tok = tokens[(at % #tokens) + 1]
    return wrk.format("POST", "/v1/runs", {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. tok}, body)
  end
  at = at % #tokens + 1
  return wrk.format("GET", "/v1/boards/rollway_high_score/me", {["Authorization"] = "Bearer " .. tokens[at]})
end

function done(summary, latency, requests)
  io.write(string.format("%s: %d requests, %d not 2xx, %.0f/s, p50 %.2f ms, p99 %.2f ms\n",
    mode, summary.requests, summary.errors.status, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
