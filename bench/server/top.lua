-- The board's top 100 for wrk.
function request()
  return wrk.format("GET", "/v1/boards/rollway_high_score?limit=100")
end

function done(summary, latency, requests)
  io.write(string.format("top100: %d requests, %d not 2xx, %.0f/s, p50 %.2f ms, p99 %.2f ms\n",
    summary.requests, summary.errors.status, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
