// The persona window's idle cost: the CPU time the application (with its web
// processes) takes over a while with the mascot standing idle on the desktop,
// against the same while with the persona window hidden, in percent of one
// core. Three rounds of each, interleaved; the aim is at most 3 points more.
import { readFile, readdir } from "node:fs/promises";
import { setTimeout as sleep } from "node:timers/promises";
import { createWorkingUser } from "../../../web/e2e/backend.mjs";
import { launchApp } from "../app.mjs";
import { passEnvironmentScreen, required, submitLogin } from "../setup.mjs";

const SECONDS = Number(process.env.PLINTHWICK_PERSONA_BENCH_SECONDS ?? 60);
const ROUNDS = Number(process.env.PLINTHWICK_PERSONA_BENCH_ROUNDS ?? 3);
// "0" switches the mascot's spontaneous actions off, to tell their share of the cost from the resting mascot's.
const AUTOPLAY = process.env.PLINTHWICK_PERSONA_BENCH_AUTOPLAY ?? "";
const TICKS_PER_SECOND = 100;
const workDir = required("PLINTHWICK_DESKTOP_WORK");
const user = { email: `persona-bench-${Date.now().toString(36)}@example.test`, password: "persona-bench-1" };

/** CPU ticks (user + system) of every process in the process group `group`, by process ("name[pid]"). */
async function groupTicks(group) {
  const ticks = new Map();
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => null);
    if (!stat) continue;
    // the fields after the command's closing parenthesis
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(fields[2]) !== group) continue;
    ticks.set(`${stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"))}[${entry}]`, Number(fields[11]) + Number(fields[12]));
  }
  return ticks;
}

/** The group's CPU over SECONDS in percent of one core, in all and by process. */
async function cpuPercent(group) {
  const before = await groupTicks(group);
  const started = process.hrtime.bigint();
  await sleep(SECONDS * 1000);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const byProcess = {};
  let total = 0;
  for (const [name, ticks] of await groupTicks(group)) {
    const percent = ((ticks - (before.get(name) ?? 0)) / TICKS_PER_SECOND / seconds) * 100;
    byProcess[name] = Number(percent.toFixed(1));
    total += percent;
  }
  return { total, byProcess };
}

// The setting lives in the page's local storage: a write in the main window reaches the persona window's page
// as a storage event, as the squash gesture's write in the persona window reaches the main window.
const setPersonaVisible = (control, visible) =>
  control.eval(`localStorage.setItem("plinthwick:desktop-tobbin-visible", ${JSON.stringify(String(visible))}); return true;`);

// Counts the persona page's animation frames (the mascot's drawn frames and the body's physics frames), by the
// script that asked for them.
const COUNT_FRAMES = `
  if (!window.__benchFrames) {
    window.__benchFrames = { count: 0, by: {} };
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      const caller = (new Error().stack ?? "").match(/([\\w.-]+\\.js)/)?.[1] ?? "?";
      window.__benchFrames.by[caller] = (window.__benchFrames.by[caller] ?? 0) + 1;
      return request((time) => { window.__benchFrames.count += 1; callback(time); });
    };
  }
  return { ...window.__benchFrames, by: { ...window.__benchFrames.by } };`;
const mascotAction = `return document.querySelector('[data-testid="desktop-mascot"]')?.dataset.action ?? null`;

async function personaShown(control) {
  const windows = await control.request({ op: "windows" });
  return windows.some((window) => window.label === "desktop-avatar" && window.visible);
}

/** Waits until the persona window is shown (or hidden), for at most 30 s. */
async function untilPersona(control, shown) {
  const until = Date.now() + 30_000;
  while ((await personaShown(control)) !== shown) {
    if (Date.now() > until)
      throw new Error(`the persona window is not ${shown ? "shown" : "hidden"}: ${JSON.stringify(await control.request({ op: "windows" }))}`);
    await sleep(200);
  }
}

await createWorkingUser(user.email, user.password, "Studio Misura");
const app = await launchApp(required("PLINTHWICK_DESKTOP_APP"), workDir, { LANGUAGE: "it" });
try {
  const { control } = app;
  await passEnvironmentScreen(control);
  await control.waitFor(`return location.pathname === '/login' && !!document.getElementById('email')`, "the login form");
  await submitLogin(control, user.email, user.password);
  await control.waitFor(`return location.pathname === '/dashboard'`, "the workspace", { timeoutMs: 30_000 });
  await control.waitFor(`return !!document.querySelector('.desktop-tobbin-mascot')`, "the mascot", {
    label: "desktop-avatar",
    timeoutMs: 60_000,
  });
  if (AUTOPLAY === "0")
    await control.eval(`localStorage.setItem("plinthwick-desktop-mascot-autoplay", "0"); return true;`);
  // The application leads its own process group, with the web processes it started.
  const group = app.pid;
  console.log("signed in, the mascot stands on the desktop; measuring");
  // Let start-up work (first loads, the office floor's first frames) settle.
  await sleep(20_000);
  const shown = [];
  const hidden = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    await setPersonaVisible(control, true);
    await untilPersona(control, true);
    await sleep(3_000);
    const framesBefore = (await control.eval(COUNT_FRAMES, "desktop-avatar")).count;
    const actionBefore = await control.eval(mascotAction, "desktop-avatar");
    const shownCpu = await cpuPercent(group);
    shown.push(shownCpu.total);
    const counted = await control.eval(COUNT_FRAMES, "desktop-avatar");
    console.log(
      `  persona page: ${((counted.count - framesBefore) / SECONDS).toFixed(1)} animation frames a second, mascot ` +
        `${actionBefore} → ${await control.eval(mascotAction, "desktop-avatar")}; asked for since start: ` +
        JSON.stringify(counted.by),
    );
    await setPersonaVisible(control, false);
    await untilPersona(control, false);
    await sleep(3_000);
    const hiddenCpu = await cpuPercent(group);
    hidden.push(hiddenCpu.total);
    console.log(`round ${round + 1}: persona shown ${shown.at(-1).toFixed(1)} %, hidden ${hidden.at(-1).toFixed(1)} %`);
    console.log(`  by process, shown ${JSON.stringify(shownCpu.byProcess)}, hidden ${JSON.stringify(hiddenCpu.byProcess)}`);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const extra = median(shown) - median(hidden);
  console.log(
    `persona idle: median ${median(shown).toFixed(1)} % of one core shown, ${median(hidden).toFixed(1)} % hidden: ` +
      `${extra.toFixed(1)} points more (aim ≤ 3), ${SECONDS} s a measurement, load ${(await readFile("/proc/loadavg", "utf8")).split(" ")[0]}`,
  );
} finally {
  await app.stop();
}
