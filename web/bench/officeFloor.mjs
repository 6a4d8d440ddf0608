#!/usr/bin/env node
// On-demand figures of the live office floor in headless Chromium with
// software WebGL (SwiftShader), against a running local backend (the
// PLINTHWICK_* settings that `scripts/backend up` prints, service key
// included; `npm run build` with that backend first). The floor holds 12
// rooms, 400 furniture items and 50 people (the viewer and 49 colleagues,
// each present on the account's channel and seated at a desk):
//   first frame: from the navigation to /dashboard to the 3D scene's first
//   drawn frame with every person on it;
//   pan frames: the time between frames while the camera pans (a Shift
//   drag), beside a bare three.js scene with as many meshes (the floor's
//   draw calls) on a canvas of the same size, in the same run;
//   presence: from a colleague's seat change to the viewer's floor showing
//   it, p99 over BENCH_MOVES moves made at the app's presence publish pace.
// BENCH_PEOPLE, BENCH_MOVES and BENCH_FRAMES change the sizes.
// BENCH_BASELINE_DIST names another built web UI (an older commit's, built
// against the same backend): it is measured in the same run, first frames in
// alternating rounds (BENCH_ROUNDS, 3) and presence moves in alternating
// blocks, so that both see the same machine load. BENCH_PROFILE=1 prints
// where the first frame's time goes (the page's stages, its requests and
// long tasks) and each presence change's road (the viewer's presence frame,
// its roster read, the floor showing it). BENCH_TRACE=DIR writes each first
// frame's Chromium trace there (one JSON file a build and round, for the
// Performance panel or Perfetto).
import { randomUUID } from "node:crypto";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { startBrowser, startWebServer } from "../e2e/harness.mjs";
import { backendSettings, createWorkingUser, joinAccount, signedInRest } from "../e2e/backend.mjs";

const require = createRequire(import.meta.url);
const { createClient } = require("@supabase/supabase-js");
const WebSocket = require("ws");

const ROOMS = 12;
const ITEMS = 400;
const PEOPLE = Number(process.env.BENCH_PEOPLE ?? 50);
const MOVES = Number(process.env.BENCH_MOVES ?? 20);
// The app publishes at most 5 presence changes in 31 s: the moves keep to that pace.
const MOVE_SPACING_MS = 6_300;
const FRAMES = Number(process.env.BENCH_FRAMES ?? 120);
const SOFTWARE_WEBGL = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}
const summary = (values) =>
  `median ${percentile(values, 0.5).toFixed(1)} ms, p95 ${percentile(values, 0.95).toFixed(1)} ms, ` +
  `p99 ${percentile(values, 0.99).toFixed(1)} ms`;

async function person(tag) {
  const email = `bench-${tag}-${Date.now().toString(36)}-${randomUUID().slice(0, 6)}@example.test`;
  const password = "bench-password-1";
  await createWorkingUser(email, password, `Banco ${tag}`);
  const rest = await signedInRest(email, password);
  const [profile] = await rest.select("profiles", `select=id&email=eq.${encodeURIComponent(email)}`);
  return { email, password, rest, id: profile.id };
}

// Desks in rows and plants along the walls, room-local, as many as the room's share of the 400.
function furnitureFor(room, count, tag) {
  const items = [];
  for (let index = 0; index < count; index += 1) {
    const column = index % 5;
    const row = Math.floor(index / 5);
    const desk = index % 4 !== 3;
    items.push(
      desk
        ? {
            id: `desk-${tag}${index}`,
            type: "desk",
            x: 20 + column * 112,
            y: 20 + row * 96,
            w: 96,
            h: 70,
            single: true,
          }
        : { id: `plant-${tag}${index}`, type: "plant", x: 68 + column * 112, y: 55 + row * 96, kind: "fern" },
    );
  }
  return items;
}

async function seed() {
  const owner = await person("owner");
  const [{ id: accountId }] = await owner.rest.select("accounts", "select=id");
  let structure = await owner.rest.rpc("office_get_structure", { p_account_id: accountId });
  for (let index = structure.rooms.length; index < ROOMS; index += 1)
    await owner.rest.rpc("office_create_room", {
      p_space_id: structure.spaces[0].id,
      p_name: `Stanza ${index + 1}`,
      p_kind: "work",
      p_access_mode: "inherit",
      p_team_ids: [],
      p_associated_team_ids: [],
    });
  structure = await owner.rest.rpc("office_get_structure", { p_account_id: accountId });
  const documents = await owner.rest.rpc("office_get_presentation", { p_account_id: accountId });
  const rooms = structure.rooms.filter((room) => !room.archived_at).slice(0, ROOMS);
  const furniture = rooms.map((room, index) => {
    const share = Math.floor(ITEMS / rooms.length) + (index < ITEMS % rooms.length ? 1 : 0);
    return { room, items: furnitureFor(room, share, room.id.slice(0, 6)) };
  });
  await owner.rest.rpc("office_save_furniture_rooms", {
    p_entries: furniture.map(({ room, items }) => ({
      room_id: room.id,
      value: items,
      revision: documents.find((doc) => doc.kind === "furniture" && doc.room_id === room.id)?.revision ?? 0,
    })),
  });
  const desks = furniture.flatMap(({ room, items }) =>
    items.filter((item) => item.type === "desk").map((item) => ({ roomId: room.id, seatId: `${item.id}:0` })),
  );
  const colleagues = [];
  for (let index = 1; index < PEOPLE; index += 1) {
    const colleague = await person(`p${index}`);
    await joinAccount({ rest: owner.rest }, colleague);
    await colleague.rest.rpc("switch_account", { p_account_id: accountId });
    colleagues.push(colleague);
  }
  return { owner, accountId, desks, colleagues };
}

// A colleague as an open app: present on the account's channel, in a room session, on a desk.
async function bringIn(colleague, accountId, desk) {
  const { url, publishableKey } = backendSettings();
  const client = createClient(url, publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket },
  });
  const signedIn = await client.auth.signInWithPassword({ email: colleague.email, password: colleague.password });
  if (signedIn.error) throw signedIn.error;
  await client.realtime.setAuth(signedIn.data.session.access_token);
  const sessionId = randomUUID();
  const joinNonce = randomUUID();
  await colleague.rest.rpc("touch_app_presence", {
    p_account_id: accountId,
    p_session_id: sessionId,
    p_join_nonce: joinNonce,
    p_join: true,
    p_status: null,
  });
  const channel = client.channel(`app-presence:${accountId}`, {
    config: { private: true, presence: { key: sessionId }, broadcast: { ack: true } },
  });
  await new Promise((resolve, reject) =>
    channel.subscribe((status, error) =>
      status === "SUBSCRIBED" ? resolve() : status === "CHANNEL_ERROR" ? reject(error) : undefined,
    ),
  );
  await channel.track({ user_id: colleague.id, session_id: sessionId, in_call: false, can_call: false });
  const roomSession = randomUUID();
  await colleague.rest.rpc("office_enter_room", { p_room_id: desk.roomId, p_session_id: roomSession });
  await colleague.rest.rpc("office_set_session_seat", {
    p_session_id: roomSession,
    p_seat_id: desk.seatId,
    p_status: null,
  });
  return { ...colleague, client, channel, sessionId, joinNonce, roomSession, desk };
}

// The heartbeats an open app sends: without them room sessions close after 45 s and presence after 150 s.
function keepAlive(present, accountId) {
  const beat = () =>
    Promise.all(
      present.flatMap((colleague) => [
        colleague.rest.rpc("office_touch_room_session", { p_session_id: colleague.roomSession }),
        colleague.rest.rpc("touch_app_presence", {
          p_account_id: accountId,
          p_session_id: colleague.sessionId,
          p_join_nonce: colleague.joinNonce,
          p_join: false,
          p_status: null,
        }),
      ]),
    ).catch((failure) => console.warn("keepalive failed", failure.message));
  const timer = setInterval(beat, 10_000);
  return () => clearInterval(timer);
}

async function signIn(page, serverUrl, { email, password }) {
  await page.goto(`${serverUrl}/login?redirect=%2Fprofile`);
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
  await page.locator("button[type=submit]").click();
  await page.waitForURL(/\/profile/, { timeout: 20_000 });
}

// The time between animation frames while the given step runs once per frame.
async function frameTimes(page, frames) {
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const times = [];
        let last = performance.now();
        const tick = (now) => {
          times.push(now - last);
          last = now;
          window.__benchStep?.(times.length);
          if (times.length < count) requestAnimationFrame(tick);
          else resolve(times.slice(5));
        };
        requestAnimationFrame(tick);
      }),
    frames,
  );
}

async function bareScene(page, meshes, width, height) {
  // three's module build imports its core from beside it: both are served from the package's build folder.
  const build = path.dirname(require.resolve("three"));
  await page.route("http://bench.local/**", async (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    if (name.endsWith(".js"))
      return route.fulfill({
        contentType: "text/javascript",
        body: await readFile(path.join(build, path.basename(name)), "utf8"),
      });
    return route.fulfill({
      contentType: "text/html",
      body: `<!doctype html><body style="margin:0"><canvas id="c" width="${width}" height="${height}"></canvas>
<script type="module">
import * as THREE from "/three.module.js";
const renderer = new THREE.WebGLRenderer({ canvas: document.getElementById("c"), alpha: true, powerPreference: "low-power" });
renderer.setPixelRatio(1);
renderer.shadowMap.enabled = true;
const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight("#fff7e5", "#60704a", 1.15));
const sun = new THREE.DirectionalLight("#fff3df", 3.2);
sun.castShadow = true;
sun.shadow.mapSize.set(1024, 1024);
sun.position.set(-1000, 3000, 1000);
scene.add(sun);
for (let i = 0; i < ${meshes}; i += 1) {
  const mesh = new THREE.Mesh(new THREE.BoxGeometry(40, 40, 40), new THREE.MeshLambertMaterial({ color: 0x8899aa + i }));
  mesh.position.set((i % 40) * 60 - 1200, 0, Math.floor(i / 40) * 60 - 600);
  mesh.castShadow = mesh.receiveShadow = true;
  scene.add(mesh);
}
const camera = new THREE.PerspectiveCamera(30, ${width / height}, 10, 20000);
camera.position.set(2500, 2500, 2500);
camera.lookAt(0, 0, 0);
let pan = 0;
window.__benchStep = () => { pan += 4; camera.position.x = 2500 + pan; camera.lookAt(pan, 0, 0); renderer.render(scene, camera); };
renderer.render(scene, camera);
window.__ready = true;
</script></body>`,
    });
  });
  await page.goto("http://bench.local/");
  await page.waitForFunction(() => window.__ready === true);
  return summaryOf(await frameTimes(page, FRAMES));
}

const summaryOf = (times) => ({ times, mean: times.reduce((sum, time) => sum + time, 0) / times.length });

const BASELINE = process.env.BENCH_BASELINE_DIST;
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const PROFILE = process.env.BENCH_PROFILE === "1";
const TRACE_DIR = process.env.BENCH_TRACE;
const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "v8.execute",
  "disabled-by-default-v8.cpu_profiler",
  "blink.user_timing",
  "loading",
  "gpu",
].join(",");
// BENCH_ONLY=first-frame measures the first frames alone, BENCH_ONLY=presence the presence moves alone.
const FIRST_FRAME_ONLY = process.env.BENCH_ONLY === "first-frame";
const PRESENCE_ONLY = process.env.BENCH_ONLY === "presence";

// Page stages on the way to the first frame, noted as the page reaches them (BENCH_PROFILE only).
function recordStages(people) {
  const stages = {};
  const longTasks = [];
  Object.assign(window, { __benchStages: stages, __benchLongTasks: longTasks });
  const mark = (name) => {
    if (!(name in stages)) stages[name] = performance.now();
  };
  const check = () => {
    if (document.querySelector('[data-testid="office-home"]')) mark("office home");
    if (document.querySelector('[data-testid="office-floor-notice"]')) mark("floor notice");
    if (document.querySelector('[data-testid="office-floor"]')) mark("floor");
    const canvas = document.querySelector('[data-testid="office-scene-canvas"]');
    if (canvas) mark("canvas");
    if (Number(canvas?.dataset.drawnFrames) > 0) mark("first 3D frame");
    const shown = document.querySelectorAll('[data-testid="office-avatar"]').length;
    if (shown > 0) mark("first avatar");
    if (shown >= people) mark("everyone shown");
  };
  new MutationObserver(check).observe(document, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["data-drawn-frames"],
  });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push([Math.round(entry.startTime), Math.round(entry.duration)]);
  }).observe({ type: "longtask", buffered: true });
}

async function pageProfile(page, until) {
  return page.evaluate((end) => {
    const short = (url) => {
      const { pathname } = new URL(url);
      if (pathname.includes("/rpc/")) return `rpc ${pathname.split("/").pop()}`;
      if (pathname.startsWith("/assets/")) return pathname.slice(8);
      return pathname;
    };
    const requests = performance
      .getEntriesByType("resource")
      .filter((entry) => entry.startTime < end && !entry.name.startsWith("ws"))
      .map((entry) => `${short(entry.name)} ${Math.round(entry.startTime)}–${Math.round(entry.responseEnd)}`);
    const stages = Object.entries(window.__benchStages ?? {})
      .sort((a, b) => a[1] - b[1])
      .map(([name, at]) => `${name} ${Math.round(at)}`);
    const longTasks = (window.__benchLongTasks ?? []).filter(([at]) => at < end);
    return { stages, requests, longTasks };
  }, until);
}

// Records the page's Chromium trace until the answered function is called; it writes the trace to `file`.
async function startTrace(page, file) {
  const session = await page.context().newCDPSession(page);
  await session.send("Tracing.start", { categories: TRACE_CATEGORIES, transferMode: "ReturnAsStream" });
  return async () => {
    const complete = new Promise((resolve) => session.once("Tracing.tracingComplete", resolve));
    await session.send("Tracing.end");
    const { stream } = await complete;
    const chunks = [];
    for (let eof = false; !eof;) {
      const read = await session.send("IO.read", { handle: stream });
      chunks.push(read.base64Encoded ? Buffer.from(read.data, "base64").toString() : read.data);
      eof = read.eof;
    }
    await session.send("IO.close", { handle: stream });
    await writeFile(file, chunks.join(""));
  };
}

// One measure of the first frame: a fresh browser, signed in, sent to /dashboard.
async function firstFrame(build, owner, round) {
  const browser = await startBrowser(SOFTWARE_WEBGL);
  try {
    const page = await browser.context.newPage();
    await signIn(page, build.url, owner);
    const cpu = PROFILE ? await startCpuProfile(page) : null;
    const traceFile = TRACE_DIR && path.join(TRACE_DIR, `${build.label.replace(/\W+/g, "-")}-${round + 1}.json`);
    const trace = traceFile ? await startTrace(page, traceFile) : null;
    if (PROFILE) await page.addInitScript(recordStages, PEOPLE);
    await page.goto(`${build.url}/dashboard`);
    const drawn = await waitForFloor(page);
    await trace?.();
    const profile = PROFILE ? { ...(await pageProfile(page, drawn)), functions: await cpu() } : null;
    return { drawn, profile };
  } finally {
    await browser.close();
  }
}

// Navigation to the 3D scene's first drawn frame with every person on it, in the page's own clock.
async function waitForFloor(page) {
  const handle = await page.waitForFunction(
    (people) => {
      const canvas = document.querySelector('[data-testid="office-scene-canvas"]');
      const shown = document.querySelectorAll('[data-testid="office-avatar"]').length;
      return Number(canvas?.dataset.drawnFrames) > 0 && shown >= people ? performance.now() : null;
    },
    PEOPLE,
    { timeout: 120_000, polling: "raf" },
  );
  return handle.jsonValue();
}

async function panFrames(page) {
  const floorBox = await page.getByTestId("office-floor").boundingBox();
  // Pan: a Shift drag, one pointer move per animation frame.
  const x = floorBox.x + floorBox.width / 2;
  const y = floorBox.y + floorBox.height / 2;
  await page.keyboard.down("Shift");
  await page.mouse.move(x, y);
  await page.mouse.down();
  const panning = (async () => {
    for (let step = 0; step < FRAMES; step += 1) {
      await page.mouse.move(x + Math.sin(step / 10) * 150, y + Math.cos(step / 13) * 80);
    }
  })();
  const frames = summaryOf(await frameTimes(page, FRAMES));
  await panning;
  await page.mouse.up();
  await page.keyboard.up("Shift");
  return frames;
}

// The viewer's side of one presence change, seen from the browser's events (BENCH_PROFILE).
function presenceRoad(page, mover) {
  const events = [];
  page.on("websocket", (socket) =>
    socket.on("framereceived", ({ payload }) => {
      if (typeof payload === "string" && payload.includes("office-place") && payload.includes(mover.id))
        return void events.push(["place broadcast", Date.now()]);
      if (typeof payload !== "string" || !payload.includes("presence_diff") || !payload.includes(mover.sessionId)) {
        if (typeof payload === "string" && payload.includes("office_room_sessions") && payload.includes(mover.id))
          events.push(["row change", Date.now()]);
        return;
      }
      // A changed entry comes as a leave, then a join carrying the new payload.
      events.push([payload.includes(`"joins":{"${mover.sessionId}"`) ? "presence join" : "presence frame", Date.now()]);
    }),
  );
  page.on("request", (request) => {
    if (request.url().includes("office_get_room_roster")) events.push(["roster asked", Date.now()]);
  });
  page.on("response", (response) => {
    if (response.url().includes("office_get_room_roster")) events.push(["roster answered", Date.now()]);
  });
  return {
    note: (name) => events.push([name, Date.now()]),
    take: (started, seen) => {
      const road = {};
      for (const [name, at] of events) if (at >= started && at <= seen && !(name in road)) road[name] = at - started;
      events.length = 0;
      return road;
    },
  };
}

// The viewer page's long tasks, in wall-clock time (BENCH_PROFILE).
function recordLongTasks() {
  const tasks = [];
  window.__benchMoveTasks = tasks;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      tasks.push([performance.timeOrigin + entry.startTime, performance.timeOrigin + entry.startTime + entry.duration]);
  }).observe({ type: "longtask", buffered: true });
}

// The longest of the viewer's long tasks that overlapped a move's wait, as its start and end from the move.
async function longestTask(page, started, seen) {
  const tasks = await page.evaluate(() => (window.__benchMoveTasks ?? []).splice(0));
  const overlapping = tasks.filter(([from, to]) => to >= started && from <= seen);
  if (overlapping.length === 0) return {};
  const [from, to] = overlapping.reduce((long, task) => (task[1] - task[0] > long[1] - long[0] ? task : long));
  return { "long task from": Math.round(from - started), "long task to": Math.round(to - started) };
}

// A colleague moves to free desks of their room; the viewer's floor shows each new seat.
async function presenceMoves(page, road, mover, free, moves, offset) {
  const delays = [];
  const roads = [];
  for (let move = 0; move < moves && free.length > 0; move += 1) {
    await new Promise((resolve) => setTimeout(resolve, MOVE_SPACING_MS));
    const target = free[(offset + move) % free.length];
    const started = Date.now();
    await mover.rest.rpc("office_set_session_seat", {
      p_session_id: mover.roomSession,
      p_seat_id: target.seatId,
      p_status: "online",
    });
    road?.note("seat saved");
    // As the app does once the seat is saved: this build's place broadcast, then a new presence publish.
    await Promise.all([
      mover.channel.send({
        type: "broadcast",
        event: "office-place",
        payload: { room_id: target.roomId, seat_id: target.seatId, status: "online", from: mover.id },
      }),
      mover.channel.track({
        user_id: mover.id,
        session_id: mover.sessionId,
        in_call: false,
        can_call: false,
        moved: offset + move,
      }),
    ]);
    road?.note("published");
    await page.waitForFunction(
      ([id, seat]) =>
        document.querySelector(`[data-testid="office-avatar"][data-person-id="${id}"]`)?.dataset.seatId === seat,
      [mover.id, target.seatId],
      { timeout: 10_000, polling: 20 },
    );
    const seen = Date.now();
    delays.push(seen - started);
    if (road)
      roads.push({ ...road.take(started, seen), ...(await longestTask(page, started, seen)), seen: seen - started });
  }
  return { delays, roads };
}

// The page's own work by function (self time), from Chromium's sampling profiler.
async function startCpuProfile(page) {
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 500 });
  await session.send("Profiler.start");
  return async () => {
    const { profile } = await session.send("Profiler.stop");
    const self = new Map();
    const gaps = profile.timeDeltas;
    const byId = new Map(profile.nodes.map((node) => [node.id, node]));
    profile.samples.forEach((id, index) => {
      const { functionName, url, lineNumber, columnNumber } = byId.get(id).callFrame;
      const name = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}:${columnNumber + 1}`;
      self.set(name, (self.get(name) ?? 0) + (gaps[index + 1] ?? 0) / 1000);
    });
    return [...self.entries()]
      .filter(([name]) => !name.startsWith("(idle)"))
      .sort((a, b) => b[1] - a[1])
      .slice(0, 25)
      .map(([name, ms]) => `${name} ${ms.toFixed(0)}`);
  };
}

function printProfile(label, profile) {
  console.log(`  ${label} self time, ms: ${profile.functions.join("; ")}`);
  console.log(`  ${label} stages: ${profile.stages.join(", ")}`);
  console.log(`  ${label} requests: ${profile.requests.join("; ")}`);
  const total = profile.longTasks.reduce((sum, [, duration]) => sum + duration, 0);
  console.log(
    `  ${label} long tasks: ${profile.longTasks.length}, ${total} ms: ` +
      profile.longTasks.map(([at, duration]) => `${at}+${duration}`).join(", "),
  );
}

function printRoads(label, roads) {
  const names = [...new Set(roads.flatMap((road) => Object.keys(road)))];
  const medians = names.map((name) => {
    const values = roads.map((road) => road[name]).filter((value) => value !== undefined);
    return `${name} ${percentile(values, 0.5)} ms (${values.length})`;
  });
  console.log(`  ${label} presence road, medians from the move: ${medians.join(", ")}`);
  const slowest = [...roads].sort((a, b) => b.seen - a.seen).slice(0, Math.max(3, Math.ceil(roads.length / 10)));
  for (const road of slowest)
    console.log(
      `  ${label} slow move: ${Object.entries(road)
        .sort((a, b) => a[1] - b[1])
        .map(([name, at]) => `${name} ${at}`)
        .join(", ")}`,
    );
}

async function main() {
  console.log(`seeding ${ROOMS} rooms, ${ITEMS} items, ${PEOPLE} people…`);
  const { owner, accountId, desks, colleagues } = await seed();
  const present = [];
  // Every other desk is taken, so each room keeps free desks to move to; the first desk is the viewer's.
  const stopKeepAlive = keepAlive(present, accountId);
  for (const [index, colleague] of colleagues.entries())
    present.push(await bringIn(colleague, accountId, desks[(2 * (index + 1)) % desks.length]));
  if (TRACE_DIR) await mkdir(TRACE_DIR, { recursive: true });
  const builds = [{ label: "this build", server: await startWebServer() }];
  if (BASELINE) builds.push({ label: "baseline", server: await startWebServer({ PLINTHWICK_WEB_DIST: BASELINE }) });
  for (const build of builds) build.url = build.server.url;
  const results = new Map(builds.map((build) => [build.label, { firstFrames: [], delays: [], roads: [] }]));
  try {
    // First frames, the builds' order turned every round.
    for (let round = 0; round < (PRESENCE_ONLY ? 0 : ROUNDS); round += 1)
      for (const build of round % 2 ? [...builds].reverse() : builds) {
        const { drawn, profile } = await firstFrame(build, owner, round);
        results.get(build.label).firstFrames.push(drawn);
        console.log(`first frame, ${build.label}, round ${round + 1}: ${drawn.toFixed(0)} ms`);
        if (profile) printProfile(build.label, profile);
      }

    if (FIRST_FRAME_ONLY) {
      for (const build of builds) {
        const frames = results.get(build.label).firstFrames;
        console.log(`${build.label}: first frame ${frames.map((value) => value.toFixed(0)).join(", ")} ms`);
      }
      return;
    }

    // Pan frames and presence: one viewer open at a time, the builds taking turns in blocks of moves.
    const mover = present[0];
    const taken = new Set([desks[0].seatId, ...present.map((colleague) => colleague.desk.seatId)]);
    const free = desks.filter((desk) => desk.roomId === mover.desk.roomId && !taken.has(desk.seatId));
    const blocks = BASELINE ? 4 : 1;
    let drawCalls = 0;
    let size = [0, 0];
    for (let block = 0; block < blocks; block += 1) {
      const build = builds[block % builds.length];
      const result = results.get(build.label);
      const browser = await startBrowser(SOFTWARE_WEBGL);
      try {
        const page = await browser.context.newPage();
        // The road's listeners must see the page's realtime socket open.
        const road = PROFILE ? presenceRoad(page, mover) : null;
        if (PROFILE) await page.addInitScript(recordLongTasks);
        await signIn(page, build.url, owner);
        await page.goto(`${build.url}/dashboard`);
        await waitForFloor(page);
        if (!result.pan && !PRESENCE_ONLY) {
          // The bare scene holds as many meshes as this build's floor (merged for drawing; older builds draw each).
          const canvas = page.getByTestId("office-scene-canvas");
          result.draws = Number(await canvas.getAttribute("data-draw-calls"));
          if (build === builds[0]) drawCalls = Number((await canvas.getAttribute("data-meshes")) ?? result.draws);
          size = await page.getByTestId("office-scene-canvas").evaluate((node) => [node.width, node.height]);
          result.pan = await panFrames(page);
        }
        const cpu = PROFILE ? await startCpuProfile(page) : null;
        const moves = await presenceMoves(page, road, mover, free, Math.ceil(MOVES / blocks), block * MOVES);
        if (cpu)
          console.log(`  ${build.label} self time while moving, block ${block + 1}, ms: ${(await cpu()).join("; ")}`);
        result.delays.push(...moves.delays);
        result.roads.push(...moves.roads);
        if (!PRESENCE_ONLY && (block === blocks - 1 || blocks === 1)) {
          const barePage = await browser.context.newPage();
          await barePage.setViewportSize({ width: size[0], height: size[1] });
          result.bare = await bareScene(barePage, drawCalls, size[0], size[1]);
          result.drawCalls = drawCalls;
        }
      } finally {
        await browser.close();
      }
    }

    if (PRESENCE_ONLY) {
      for (const build of builds) {
        const result = results.get(build.label);
        console.log(
          `${build.label}: presence change seen: ${summary(result.delays)} over ${result.delays.length} moves`,
        );
        console.log(`  ${build.label} moves, ms: ${result.delays.join(", ")}`);
        if (result.roads.length) printRoads(build.label, result.roads);
      }
      return;
    }

    for (const build of builds) {
      const result = results.get(build.label);
      const frames = result.firstFrames.map((value) => value.toFixed(0)).join(", ");
      console.log(
        `${build.label}: first frame ${frames} ms (median ${percentile(result.firstFrames, 0.5).toFixed(0)}, aim < 1500 ms)`,
      );
      console.log(
        `  pan frames: mean ${result.pan.mean.toFixed(1)} ms; ${summary(result.pan.times)}; ${result.draws} draw calls`,
      );
      if (result.delays.length)
        console.log(
          `  presence change seen: ${summary(result.delays)} over ${result.delays.length} moves (aim p99 < 300 ms)`,
        );
      if (result.roads.length) printRoads(build.label, result.roads);
    }
    const bare = [...results.values()].find((result) => result.bare);
    const mine = results.get(builds[0].label);
    console.log(
      `pan frames, bare three.js with ${bare.drawCalls} meshes: mean ${bare.bare.mean.toFixed(1)} ms; ${summary(bare.bare.times)}`,
    );
    console.log(`ratio floor / bare (${builds[0].label}): ${(mine.pan.mean / bare.bare.mean).toFixed(2)} (aim ≤ 1.3)`);
  } finally {
    stopKeepAlive();
    for (const colleague of present) await colleague.client.removeAllChannels().catch(() => {});
    for (const build of builds) await build.server.stop();
  }
}

await main();
