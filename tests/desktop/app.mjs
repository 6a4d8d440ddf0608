// Launches the desktop application with private folders and its test control
// socket, and stops it (and the web processes it started) afterwards.
import { spawn } from "node:child_process";
import { createWriteStream } from "node:fs";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { ControlClient } from "./control.mjs";

/**
 * Starts `executable` with every folder it writes under `workDir`; resolves
 * with { control, stop, logFile, pid } once its control socket answers (pid also
 * names its process group).
 */
export async function launchApp(executable, workDir, extraEnv = {}) {
  const home = path.join(workDir, "home");
  const folders = {
    PLINTHWICK_DATA_DIR: path.join(workDir, "data"),
    PLINTHWICK_INSTANCE_DIR: path.join(workDir, "instance"),
    PLINTHWICK_HOME: path.join(home, ".plinthwick"),
    HOME: home,
  };
  for (const folder of Object.values(folders)) await mkdir(folder, { recursive: true, mode: 0o700 });
  const socketPath = path.join(workDir, "control.sock");
  const logFile = path.join(workDir, "app.log");
  const log = createWriteStream(logFile);
  await new Promise((resolve) => log.once("open", resolve));

  const env = { ...process.env, ...folders, PLINTHWICK_TEST_CONTROL: socketPath, WEBKIT_DISABLE_COMPOSITING_MODE: "1", ...extraEnv };
  for (const inherited of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"]) delete env[inherited];
  // Its own process group, so that stopping it also reaches the web processes it spawned.
  const child = spawn(executable, [], { env, stdio: ["ignore", log, log], detached: true });
  let exited = false;
  const exit = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  exit.then(() => (exited = true));

  let control;
  const stop = async () => {
    control?.request({ op: "quit" }).catch(() => {});
    if (!exited && !(await settles(exit, 5_000))) signalGroup(child.pid, "SIGTERM");
    if (!exited && !(await settles(exit, 5_000))) signalGroup(child.pid, "SIGKILL");
    await settles(exit, 5_000);
    // Web processes left behind by a killed application.
    signalGroup(child.pid, "SIGKILL");
    control?.close();
    log.end();
  };

  try {
    control = await ControlClient.connect(socketPath, () => !exited);
  } catch (error) {
    await stop();
    throw new Error(`${error.message} (application log: ${logFile})`);
  }
  return { control, stop, logFile, pid: child.pid };
}

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // The group is gone already.
  }
}

async function settles(promise, timeoutMs) {
  return Promise.race([promise.then(() => true), sleep(timeoutMs).then(() => false)]);
}
