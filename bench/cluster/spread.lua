-- Runs one of bench/server/'s wrk scripts ($WRK_SCRIPT) against several nodes at once: wrk thread
-- i talks to node i mod n of $WRK_NODES ("127.0.0.1:PORT,..."), so no balancer stands between the
-- load and the nodes. Counts the answers by status (a retried submission's 200 is not a new one's
-- 202) and prints one line, "RESULT key=value ...", for the driver to read.
local nodes = {}
for hostport in string.gmatch(os.getenv("WRK_NODES") or "", "[^,]+") do
  local host, port = hostport:match("^(.*):(%d+)$")
  table.insert(nodes, wrk.lookup(host, port)[1])
end

dofile(os.getenv("WRK_SCRIPT"))
local inner_setup, inner_response = setup, response
local threads, started = {}, 0

function setup(thread)
  if #nodes > 0 then
    thread.addr = nodes[(started % #nodes) + 1]
  end
  started = started + 1
  table.insert(threads, thread)
  if inner_setup then
    inner_setup(thread)
  end
end

codes = {}
function response(status, headers, body)
  codes[status] = (codes[status] or 0) + 1
  if inner_response then
    inner_response(status, headers, body)
  end
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads) do
    for status, n in pairs(thread:get("codes") or {}) do
      total[status] = (total[status] or 0) + n
    end
  end
  local list = {}
  for status, n in pairs(total) do
    table.insert(list, status .. ":" .. n)
  end
  table.sort(list)
  local e = summary.errors
  io.write(string.format("RESULT label=%s requests=%d rps=%.0f p50=%.3f p99=%.3f codes=%s socket_errors=%d\n",
    os.getenv("WRK_LABEL") or "load", summary.requests, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, table.concat(list, ","),
    e.connect + e.read + e.write + e.timeout))
end
