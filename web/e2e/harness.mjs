// Starts the built page's loopback server and Debian's Chromium for the
// browser tests, and stops both afterwards.
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const WEB_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const CHROMIUM = process.env.PLINTHWICK_CHROMIUM ?? "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export async function startWebServer(env = {}) {
  const child = spawn(process.execPath, [path.join(WEB_ROOT, "scripts", "serve.mjs")], {
    env: { ...process.env, PLINTHWICK_WEB_PORT: "", ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const match = /^PLINTHWICK_WEB_URL=(\S+)$/m.exec(output);
      if (match) resolve(match[1]);
    });
    child.once("exit", (code) => reject(new Error(`web server exited with ${code} before listening`)));
  });
  return {
    url,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once("exit", resolve);
        child.kill("SIGTERM");
      }),
  };
}

/** A browser context with a profile of its own, removed when closed; `extraArgs` add Chromium switches. */
export async function startBrowser(extraArgs = []) {
  const profile = await mkdtemp(path.join(tmpdir(), "plinthwick-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    viewport: { width: 1280, height: 860 },
    locale: "it-IT",
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/** Reads until `check` accepts the value (`attempts` reads 100 ms apart: five seconds and more); fails naming `label` and the last value. */
export async function eventually(read, check, label, attempts = 50) {
  let value;
  for (let attempt = 0; attempt < attempts; attempt += 1) {
    value = await read();
    if (check(value)) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${label}: ${JSON.stringify(value)}`);
}

/** Signs the person in on the login page once; the session then serves every tab of the browser. */
export async function signInOnce(browser, serverUrl, { email, password }) {
  const page = await browser.context.newPage();
  await page.goto(serverUrl + "/login?redirect=%2Fprofile");
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
  await page.locator("form").getByRole("button", { name: "Accedi" }).click();
  await page.waitForURL(/\/profile$/);
  await page.close();
}
