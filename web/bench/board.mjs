#!/usr/bin/env node
// On-demand figures of the board with 2,000 tasks in 8 columns, in headless
// Chromium against a running local backend (the PLINTHWICK_* settings that
// `scripts/backend up` prints, service key included; `npm run build` with
// that backend first):
//   first render: from opening the project board to its cards on screen,
//   once as a fresh page load (which the start-up splash covers for its
//   first second) and once inside the running app, from the dashboard;
//   drag frames: the time between frames while a card is dragged across (at
//   most the display's rate, 16.7 ms at 60 Hz) and the work of each frame,
//   from a pointer move to the end of the frame that shows it;
//   live update: from a move written by another client to the card shown
//   in its new column in an open board, p99 over 100 moves.
// BENCH_TASKS, BENCH_MOVES and BENCH_RUNS change the sizes; BENCH_TRACE=1
// lists the backend requests of the last opening with their times.
import { startBrowser, startWebServer } from "../e2e/harness.mjs";
import { createWorkingUser, signedInRest } from "../e2e/backend.mjs";

const TASKS = Number(process.env.BENCH_TASKS ?? 2000);
const MOVES = Number(process.env.BENCH_MOVES ?? 100);
const RENDERS = Number(process.env.BENCH_RUNS ?? 3);
const PARALLEL = 8;
const EXTRA_COLUMNS = ["verifica", "rilascio"];

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

const summary = (values) =>
  `median ${percentile(values, 0.5).toFixed(1)} ms, p95 ${percentile(values, 0.95).toFixed(1)} ms, ` +
  `p99 ${percentile(values, 0.99).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;

async function seed() {
  const email = `bench-${Date.now().toString(36)}@example.test`;
  const password = "bench-password-1";
  await createWorkingUser(email, password, "Banco");
  const rest = await signedInRest(email, password);
  const [{ id: accountId }] = await rest.select("accounts", "select=id");
  for (const [index, key] of EXTRA_COLUMNS.entries()) {
    await rest.rpc("save_account_column", {
      p_account_id: accountId,
      p_column_id: null,
      p_key: key,
      p_title: key[0].toUpperCase() + key.slice(1),
      p_description: null,
      p_color: index ? "#3f6d7a" : "#d9b984",
      p_agent_role: "none",
      p_notify: false,
      p_on_enter_action: "none",
      p_merge_target_branch: null,
      p_merge_delete_source: false,
    });
  }
  const columns = (
    await rest.select("account_columns", `select=key&account_id=eq.${accountId}&order=sort_order,key`)
  ).map((row) => row.key);
  const projectId = await rest.rpc("create_project", {
    project_name: "Banco di prova",
    project_description: "",
    p_expected_account_id: accountId,
  });
  const today = new Date().toISOString().slice(0, 10);
  const ids = [];
  let next = 0;
  const started = Date.now();
  await Promise.all(
    Array.from({ length: PARALLEL }, async () => {
      while (next < TASKS) {
        const index = next++;
        const task = await rest.rpc("create_task_atomic", {
          p_account_id: accountId,
          p_project_id: projectId,
          p_task_id: null,
          p_task_data: {
            name: `Attività ${index + 1}`,
            description: index % 3 ? null : "Una descrizione di due righe per vedere il testo sulla scheda.",
            start_date: "2026-01-01",
            end_date: today,
            color: "#26314e",
            status: columns[index % columns.length],
            progress: 0,
            sort_order: Math.floor(index / columns.length),
            parent_task_id: null,
            code: false,
            create_git_branch: false,
            git_base_branch: null,
            difficulty: "medium",
            review_checklist: [],
            review_notes: "",
          },
          p_dependencies: [],
          p_assignee_ids: null,
        });
        ids[index] = task.id;
      }
    }),
  );
  console.log(`seeded ${TASKS} tasks in ${columns.length} columns in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  return { email, password, rest, accountId, projectId, columns, ids };
}

async function signIn(page, server, email, password) {
  await page.goto(server.url + "/login");
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
  await page.locator("form").getByRole("button", { name: "Accedi" }).click();
  await page.waitForURL((url) => url.pathname === "/dashboard", { timeout: 30_000 });
}

/** The backend requests of one opening, from the start of the opening: what waits on what. */
function traceRequests(page) {
  const requests = [];
  const started = Date.now();
  const begun = new Map();
  page.on("request", (request) => {
    if (request.url().includes("/v1/")) begun.set(request, Date.now() - started);
  });
  page.on("requestfinished", (request) => {
    if (!begun.has(request)) return;
    const url = new URL(request.url());
    const name = `${request.method()} ${url.pathname.replace(/^.*\/v1\//, "")}${url.search}`.slice(0, 110);
    requests.push({ name, from: begun.get(request), to: Date.now() - started });
  });
  return () =>
    requests
      .sort((a, b) => a.from - b.from)
      .map(({ name, from, to }) => `  ${String(from).padStart(5)} - ${String(to).padStart(5)} ms  ${name}`)
      .join("\n");
}

async function firstRender(browser, server, seeded) {
  const times = [];
  const afterData = [];
  for (let run = 0; run < RENDERS; run += 1) {
    const page = await browser.context.newPage();
    await page.goto(server.url + "/dashboard");
    let dataAt = null;
    page.on("response", (response) => {
      if (response.url().includes("/rest/v1/tasks?")) dataAt = Date.now();
    });
    const trace = process.env.BENCH_TRACE && run === RENDERS - 1 ? traceRequests(page) : null;
    const started = Date.now();
    await page.goto(`${server.url}/projects/${seeded.projectId}`);
    await page.waitForFunction(
      (expected) =>
        document.querySelectorAll("[data-board-column]").length === expected &&
        document.querySelectorAll("[data-card-id]").length > 0,
      seeded.columns.length,
      { timeout: 60_000, polling: "raf" },
    );
    const shown = Date.now();
    if (trace) console.log(`requests of the last opening, shown at ${shown - started} ms:\n${trace()}`);
    times.push(shown - started);
    if (dataAt) afterData.push(shown - dataAt);
    await page.close();
  }
  return { times, afterData };
}

/**
 * Opening the board inside the running app (the way a user opens it once the
 * app is up): the dashboard loaded, past its start-up splash and its reads,
 * then the router sent to the project's address.
 */
async function firstRenderInApp(browser, server, seeded) {
  const times = [];
  for (let run = 0; run < RENDERS; run += 1) {
    const page = await browser.context.newPage();
    await page.goto(server.url + "/dashboard");
    await page.getByTestId("app-boot-splash").waitFor({ state: "detached", timeout: 60_000 });
    // the dashboard's own reads done, as when a user moves on from it
    await page.waitForLoadState("networkidle");
    const trace = process.env.BENCH_TRACE && run === RENDERS - 1 ? traceRequests(page) : null;
    const started = await page.evaluate((path) => {
      const at = performance.now();
      history.pushState(null, "", path);
      dispatchEvent(new PopStateEvent("popstate", { state: null }));
      return at;
    }, `/projects/${seeded.projectId}`);
    const shown = await page.waitForFunction(
      (expected) =>
        document.querySelectorAll("[data-board-column]").length === expected &&
        document.querySelectorAll("[data-card-id]").length > 0 &&
        performance.now(),
      seeded.columns.length,
      { timeout: 60_000, polling: "raf" },
    );
    times.push((await shown.jsonValue()) - started);
    if (trace)
      console.log(`requests of the last opening inside the app, shown at ${times.at(-1).toFixed(0)} ms:\n${trace()}`);
    await page.close();
  }
  return times;
}

async function dragFrames(page, seeded) {
  const card = page.locator(`[data-board-column="${seeded.columns[0]}"] [data-card-id]`).first();
  const from = await card.boundingBox();
  const target = await page.locator(`[data-board-column="${seeded.columns[3]}"]`).boundingBox();
  await page.evaluate(() => {
    window.__frames = [];
    // The work of a drag frame: from the pointer's move to the end of the frame that shows it
    // (a message posted from the frame's animation callback runs once that frame is drawn).
    window.__work = [];
    const channel = new MessageChannel();
    let movedAt = null;
    channel.port1.onmessage = (event) => window.__work.push(performance.now() - event.data);
    window.addEventListener(
      "pointermove",
      () => {
        if (movedAt !== null) return;
        movedAt = performance.now();
        requestAnimationFrame(() => {
          channel.port2.postMessage(movedAt);
          movedAt = null;
        });
      },
      { capture: true },
    );
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (!window.__stopFrames) requestAnimationFrame(tick);
    };
    window.__stopFrames = false;
    requestAnimationFrame(tick);
  });
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  const steps = 60;
  for (let step = 1; step <= steps; step += 1) {
    const x = from.x + from.width / 2 + ((target.x + target.width / 2 - from.x - from.width / 2) * step) / steps;
    const y = from.y + from.height / 2 + ((target.y + 200 - from.y - from.height / 2) * step) / steps;
    await page.mouse.move(x, y);
  }
  const frames = await page.evaluate(() => {
    window.__stopFrames = true;
    return { intervals: window.__frames.slice(2), work: window.__work.slice(1) };
  });
  await page.keyboard.press("Escape");
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await page.mouse.up();
  return frames;
}

async function liveUpdates(page, seeded) {
  const times = [];
  for (let move = 0; move < MOVES; move += 1) {
    const taskId = seeded.ids[move];
    // An offset of 1 to 7 columns: never the column the task stands in.
    const column = seeded.columns[(move + 1 + (move % (seeded.columns.length - 1))) % seeded.columns.length];
    const before = await page.locator(`[data-board-column="${column}"]`).getAttribute("data-card-count");
    const started = Date.now();
    await seeded.rest.rpc("move_task_board_atomic", {
      p_account_id: seeded.accountId,
      p_task_id: taskId,
      p_column_id: column,
      p_sort_order: 0,
      p_sibling_ids: null,
      p_updates: {},
    });
    // Long columns draw only what can be seen: the column's count tells that the card arrived.
    await page.waitForFunction(
      ([key, count]) =>
        document.querySelector(`[data-board-column="${key}"]`)?.getAttribute("data-card-count") !== count,
      [column, before],
      { timeout: 10_000, polling: "raf" },
    );
    times.push(Date.now() - started);
  }
  return times;
}

async function main() {
  const seeded = await seed();
  const server = await startWebServer();
  const browser = await startBrowser();
  try {
    const page = await browser.context.newPage();
    await signIn(page, server, seeded.email, seeded.password);
    const render = await firstRender(browser, server, seeded);
    console.log(`first render, from opening the board: ${summary(render.times)} over ${RENDERS} openings`);
    console.log(`first render, from the tasks' answer: ${summary(render.afterData)}`);
    console.log(
      `first render, opened inside the running app: ${summary(await firstRenderInApp(browser, server, seeded))} over ${RENDERS} openings`,
    );
    await page.bringToFront();
    await page.goto(`${server.url}/projects/${seeded.projectId}`);
    await page.locator("[data-card-id]").first().waitFor({ timeout: 60_000 });
    const frames = await dragFrames(page, seeded);
    console.log(`drag frames, between frames: ${summary(frames.intervals)}`);
    console.log(`drag frames, work from a move to its frame drawn: ${summary(frames.work)}`);
    console.log(`live update: ${summary(await liveUpdates(page, seeded))} over ${MOVES} moves`);
  } finally {
    await browser.close();
    await server.stop();
  }
}

await main();
