-- wrk script: posts the replays listed in $BENCH_REPLAYS (one path a line) in turn, each once,
-- each with its own player key and client address (X-Real-IP, read by --behind-proxy, so the
-- rate limits per key and per address do not stop the load). $BENCH_DELAY_MS paces each
-- connection: the load is steady at about connections * 1000 / (delay + answer time) a second.
local bodies = {}
for path in io.lines(os.getenv("BENCH_REPLAYS")) do
  local f = assert(io.open(path, "rb"))
  bodies[#bodies + 1] = f:read("*a")
  f:close()
end
local pause = tonumber(os.getenv("BENCH_DELAY_MS") or "0")
local sent = 0

function request()
  sent = sent + 1
  local i = (sent - 1) % #bodies + 1
  local headers = {
    ["Content-Type"] = "application/octet-stream",
    ["Authorization"] = "Bearer " .. string.format("%016x", 0xbe00 + i):rep(4),
    ["X-Helixir-Name"] = "BEN",
    ["X-Real-IP"] = string.format("10.9.%d.%d", math.floor(i / 250) % 250, i % 250 + 1),
  }
  return wrk.format("POST", "/api/submissions", headers, bodies[i])
end

function delay()
  return pause
end
