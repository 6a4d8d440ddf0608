// The agent turn through the browser road: the page posts to "/__pi" on the
// web UI's own server (web/scripts/serve.mjs), which forwards it to the agent
// host's HTTP program (agent-host/http.mjs) running the built-in scripted
// agent; the streamed events drive the page's transcript.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { copyFile, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build } from "vite";
import { startBrowser } from "./harness.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const WEB_ROOT = path.resolve(E2E_DIR, "..");
const HOST_PROGRAM = path.resolve(WEB_ROOT, "..", "agent-host", "http.mjs");

const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: "racconta",
        steps: [
          { think: "Cerco le parole giuste." },
          { say: "Primo pezzo della risposta. " },
          { sleep: 800 },
          { tool: "read_file", args: { path: "notes.txt" } },
          { say: "Secondo pezzo." },
          { final: "Primo pezzo della risposta. Secondo pezzo." },
        ],
      },
      {
        match: "rompi",
        steps: [{ say: "Ci provo…" }, { fail: "Il modello ha rifiutato la richiesta: quota esaurita (429)." }],
      },
    ],
  },
};

// Starts a program and resolves with the first match of `pattern` on its output.
function startProgram(args, env, pattern) {
  const child = spawn(process.execPath, args, {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const ready = new Promise((resolve, reject) => {
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const match = pattern.exec(output);
      if (match) resolve(match[1]);
    });
    child.once("exit", (code) => reject(new Error(`${path.basename(args[0])} exited with ${code} before listening`)));
  });
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once("exit", resolve);
      child.kill("SIGTERM");
    });
  return { ready, stop };
}

let work;
let host;
let web;
let browser;
let pageUrl;

before(async () => {
  work = await mkdtemp(path.join(tmpdir(), "plinthwick-agent-turn-"));
  // The real server program, copied beside a build of the test page: it
  // serves the "dist" folder next to its own "scripts" folder.
  await mkdir(path.join(work, "scripts"));
  await copyFile(path.join(WEB_ROOT, "scripts", "serve.mjs"), path.join(work, "scripts", "serve.mjs"));
  // The agents feature's modules load the backend client, which needs its
  // build settings; this page never calls the backend, so a dead loopback
  // address serves.
  process.env.VITE_PLINTHWICK_BACKEND_URL ??= "http://127.0.0.1:9";
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY ??= "sb_publishable_agent_turn_e2e";
  await build({
    configFile: false,
    root: path.join(E2E_DIR, "agent-turn"),
    logLevel: "warn",
    plugins: [react()],
    resolve: { alias: { "@": path.join(WEB_ROOT, "src") } },
    build: { outDir: path.join(work, "dist"), emptyOutDir: true, target: "es2022" },
  });

  const home = path.join(work, "product");
  await mkdir(home);
  const settings = path.join(home, "agent-host.json");
  await writeFile(settings, JSON.stringify(SCRIPT));
  const token = randomBytes(16).toString("hex");
  host = startProgram(
    [HOST_PROGRAM],
    {
      PLINTHWICK_HOME: home,
      PLINTHWICK_AGENT_HOST_SETTINGS: settings,
      PLINTHWICK_PI_PORT: "0",
      PLINTHWICK_PI_TOKEN: token,
    },
    /listening on (http:\/\/127\.0\.0\.1:\d+)\/__pi/,
  );
  const hostUrl = await host.ready;
  web = startProgram(
    [path.join(work, "scripts", "serve.mjs")],
    { PLINTHWICK_WEB_PORT: "", PLINTHWICK_AGENT_HOST_URL: hostUrl, PLINTHWICK_AGENT_HOST_TOKEN: token },
    /^PLINTHWICK_WEB_URL=(\S+)$/m,
  );
  pageUrl = (await web.ready) + "/index.html";
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await web?.stop();
  await host?.stop();
  if (work) await rm(work, { recursive: true, force: true });
});

async function sendPrompt(message) {
  const page = await browser.context.newPage();
  await page.goto(pageUrl);
  await page.getByLabel("Messaggio").fill(message);
  await page.getByRole("button", { name: "Invia" }).click();
  return page;
}

describe("the agent turn in a browser", () => {
  it("streams the scripted agent's events into the transcript and ends with its answer", async () => {
    const page = await sendPrompt("racconta una storia");
    const transcript = page.getByRole("list", { name: "Trascrizione" });
    // The first piece is on screen while the agent is still working.
    await transcript.getByText("Primo pezzo della risposta.").waitFor();
    assert.equal(await page.getByTestId("turn-state").innerText(), "running");
    await page.getByRole("status").waitFor();
    assert.equal(await page.getByRole("status").innerText(), "Primo pezzo della risposta. Secondo pezzo.");
    const entries = await transcript
      .locator("li")
      .evaluateAll((items) => items.map((item) => [item.dataset.kind, item.textContent]));
    assert.deepEqual(entries, [
      ["text", "Primo pezzo della risposta. Secondo pezzo."],
      ["thinking", "Cerco le parole giuste."],
      ["toolError", "read_file: La cartella del run non è impostata."],
    ]);
    await page.close();
  });

  it("shows an agent's failure as its exact text", async () => {
    const page = await sendPrompt("rompi tutto");
    await page.getByRole("alert").waitFor();
    assert.equal(
      await page.getByRole("alert").innerText(),
      "Il modello ha rifiutato la richiesta: quota esaurita (429).",
    );
    assert.equal(await page.getByTestId("turn-state").innerText(), "failed");
    await page.close();
  });
});
