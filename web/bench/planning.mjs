#!/usr/bin/env node
// On-demand figures of the portfolio Gantt ("/gantt") and the statistics
// page ("/stats") over 20 projects and 5,000 tasks, in headless Chromium
// against a running local backend (the PLINTHWICK_* settings that
// `scripts/backend up` prints, service key included; `npm run build` with
// that backend first): time from the router's move to each page, inside the
// running app past its start-up splash, to its content on screen.
// BENCH_PROJECTS, BENCH_TASKS and BENCH_RUNS change the sizes.
import { startBrowser, startWebServer } from "../e2e/harness.mjs";
import { createWorkingUser, signedInRest } from "../e2e/backend.mjs";

const PROJECTS = Number(process.env.BENCH_PROJECTS ?? 20);
const TASKS = Number(process.env.BENCH_TASKS ?? 5000);
const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const PARALLEL = 8;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function day(offset) {
  const date = new Date(Date.UTC(2026, 0, 1) + offset * 86_400_000);
  return date.toISOString().slice(0, 10);
}

async function seed() {
  const email = `planning-bench-${Date.now().toString(36)}@example.test`;
  const password = "bench-password-1";
  await createWorkingUser(email, password, "Banco dei piani");
  const rest = await signedInRest(email, password);
  const [{ id: accountId }] = await rest.select("accounts", "select=id");
  const projects = [];
  for (let index = 0; index < PROJECTS; index += 1)
    projects.push(
      await rest.rpc("create_project", {
        project_name: `Progetto ${index + 1}`,
        project_description: "",
        p_expected_account_id: accountId,
      }),
    );
  let next = 0;
  await Promise.all(
    Array.from({ length: PARALLEL }, async () => {
      while (next < TASKS) {
        const index = next++;
        const start = index % 300;
        await rest.rpc("create_task_atomic", {
          p_account_id: accountId,
          p_project_id: projects[index % PROJECTS],
          p_task_id: null,
          p_task_data: {
            name: `Attività ${index + 1}`,
            description: null,
            start_date: day(start),
            end_date: day(start + 1 + (index % 20)),
            color: "#26314e",
            status: "backlog",
            progress: index % 101,
            sort_order: index,
            parent_task_id: null,
            code: false,
            create_git_branch: false,
            git_base_branch: null,
            difficulty: "medium",
            review_checklist: [],
            review_notes: "",
          },
          p_dependencies: [],
          p_assignee_ids: [],
          p_agent_ids: [],
        });
      }
    }),
  );
  return { email, password };
}

async function openInApp(browser, server, path, ready) {
  const times = [];
  for (let run = 0; run < RUNS; run += 1) {
    const page = await browser.context.newPage();
    await page.goto(server.url + "/dashboard");
    await page.getByTestId("app-boot-splash").waitFor({ state: "detached", timeout: 60_000 });
    await page.waitForLoadState("networkidle");
    const started = await page.evaluate((target) => {
      const at = performance.now();
      history.pushState(null, "", target);
      dispatchEvent(new PopStateEvent("popstate", { state: null }));
      return at;
    }, path);
    const shown = await page.waitForFunction(ready, null, { timeout: 120_000, polling: "raf" });
    times.push((await shown.jsonValue()) - started);
    await page.close();
  }
  return times;
}

async function main() {
  const server = await startWebServer();
  const browser = await startBrowser();
  try {
    const seeded = await seed();
    const login = await browser.context.newPage();
    await login.goto(server.url + "/login");
    await login.locator("#email").fill(seeded.email);
    await login.locator("#password").fill(seeded.password);
    await login.locator("form").getByRole("button", { name: "Accedi" }).click();
    await login.waitForURL((url) => url.pathname === "/dashboard", { timeout: 60_000 });
    await login.close();
    const gantt = await openInApp(browser, server, "/gantt", () =>
      document.querySelectorAll('[data-testid="portfolio-summary-bar"]').length > 0 ? performance.now() : false,
    );
    const stats = await openInApp(browser, server, "/stats", () =>
      document.querySelector('[data-testid="stat-count-total"]')?.textContent?.match(/\d/) ? performance.now() : false,
    );
    console.log(`${PROJECTS} projects, ${TASKS} tasks, ${RUNS} openings each (inside the running app)`);
    console.log(
      `portfolio Gantt first render: median ${median(gantt).toFixed(0)} ms (${gantt.map((v) => v.toFixed(0)).join(", ")})`,
    );
    console.log(
      `statistics first render: median ${median(stats).toFixed(0)} ms (${stats.map((v) => v.toFixed(0)).join(", ")})`,
    );
  } finally {
    await browser.close();
    await server.stop();
  }
}

await main();
