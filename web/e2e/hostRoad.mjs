// A test page built from its own folder and served by the web UI's server
// program (web/scripts/serve.mjs), whose "/__pi" is forwarded to the agent
// host's HTTP program (agent-host/http.mjs) on a product folder of its own:
// the browser road end to end, for the tests that drive it from a page.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { copyFile, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const WEB_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const HOST_PROGRAM = path.resolve(WEB_ROOT, "..", "agent-host", "http.mjs");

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
  const ended = (signal) =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once("exit", resolve);
      child.kill(signal);
    });
  return { ready, stop: () => ended("SIGTERM"), kill: () => ended("SIGKILL") };
}

/**
 * Builds the page in `pageDir` and serves it with the agent host behind
 * "/__pi" (host settings `hostSettings`). Resolves with the page's address,
 * the scratch folder, `stop`, which ends both programs and removes it, and
 * `killHost`.
 */
export async function serveWithAgentHost({ pageDir, hostSettings = {}, prefix = "plinthwick-host-road-" }) {
  const work = await mkdtemp(path.join(tmpdir(), prefix));
  const started = [];
  const stop = async () => {
    for (const program of started.reverse()) await program.stop();
    await rm(work, { recursive: true, force: true });
  };
  try {
    // The real server program, copied beside a build of the test page: it
    // serves the "dist" folder next to its own "scripts" folder.
    await mkdir(path.join(work, "scripts"));
    await copyFile(path.join(WEB_ROOT, "scripts", "serve.mjs"), path.join(work, "scripts", "serve.mjs"));
    // Feature modules load the backend client, which needs its build
    // settings; these pages never call the backend, so a dead loopback
    // address serves.
    process.env.VITE_PLINTHWICK_BACKEND_URL ??= "http://127.0.0.1:9";
    process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY ??= "sb_publishable_host_road_e2e";
    // Built from the web UI's own root, so the modules that find files by
    // their place in it (the feature dictionaries) find them here too.
    await build({
      configFile: false,
      root: WEB_ROOT,
      publicDir: false,
      logLevel: "warn",
      plugins: [react()],
      resolve: { alias: { "@": path.join(WEB_ROOT, "src") } },
      build: {
        outDir: path.join(work, "dist"),
        emptyOutDir: true,
        target: "es2022",
        rollupOptions: { input: path.join(pageDir, "index.html") },
      },
    });

    const home = path.join(work, "product");
    await mkdir(home);
    const settings = path.join(home, "agent-host.json");
    await writeFile(settings, JSON.stringify(hostSettings));
    const token = randomBytes(16).toString("hex");
    const host = startProgram(
      [HOST_PROGRAM],
      {
        PLINTHWICK_HOME: home,
        PLINTHWICK_AGENT_HOST_SETTINGS: settings,
        PLINTHWICK_PI_PORT: "0",
        PLINTHWICK_PI_TOKEN: token,
      },
      /listening on (http:\/\/127\.0\.0\.1:\d+)\/__pi/,
    );
    started.push(host);
    const hostUrl = await host.ready;
    const web = startProgram(
      [path.join(work, "scripts", "serve.mjs")],
      { PLINTHWICK_WEB_PORT: "", PLINTHWICK_AGENT_HOST_URL: hostUrl, PLINTHWICK_AGENT_HOST_TOKEN: token },
      /^PLINTHWICK_WEB_URL=(\S+)$/m,
    );
    started.push(web);
    const pageUrl = `${await web.ready}/${path.relative(WEB_ROOT, pageDir).split(path.sep).join("/")}/index.html`;
    // killHost ends the agent host at once, as a crash would (kill -9).
    return { pageUrl, work, stop, killHost: host.kill };
  } catch (failure) {
    await stop();
    throw failure;
  }
}
