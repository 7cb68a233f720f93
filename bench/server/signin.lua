-- Sign-ins for wrk. WRK_MODE=new: each request a new device (a registration), its device id and
-- session written to $WRK_OUT.<thread>; WRK_MODE=existing: devices read back from those files
-- (a login).
local counter, threads = 0, {}
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

local devices, at, out, mode, id = {}, 0, nil, os.getenv("WRK_MODE") or "new", 0
function init(args)
  id = wrk.thread:get("id")
  local prefix = os.getenv("WRK_OUT") or "/tmp/rollway-load"
  if mode == "new" then
    out = io.open(prefix .. "." .. id, "w")
  else
    for t = 0, 63 do
      local f = io.open(prefix .. "." .. t, "r")
      if f then
        for line in f:lines() do
          local d = line:match("^(%S+)")
          if d then table.insert(devices, d) end
        end
        f:close()
      end
    end
  end
end

function request()
  local device
  if mode == "new" then
    at = at + 1
    device = string.format("load-%d-%d-%d", id, os.time(), at)
  else
    at = at % #devices + 1
    device = devices[at]
  end
  -- A new account is named after its device, so the answer says which device it was for.
  local body = string.format('{"device_id":"%s","secret":"secret-of-%s","name":"%s"}', device, device, device)
  return wrk.format("POST", "/v1/signin", {["Content-Type"] = "application/json"}, body)
end

function response(status, headers, body)
  if out and status == 201 then
    local device, token = body:match('"name":"([^"]+)"'), body:match('"session":"([^"]+)"')
    if device and token then out:write(device, " ", token, "\n") end
  end
end

function done(summary, latency, requests)
  local non2xx = summary.errors.status
  io.write(string.format("signin %s: %d requests, %d not 2xx, %.0f/s, p50 %.2f ms, p99 %.2f ms\n",
    mode, summary.requests, non2xx, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
