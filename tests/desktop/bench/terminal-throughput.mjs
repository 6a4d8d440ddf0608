// On demand: bytes per second of `cat` of a 50 MB file shown in the page's
// terminal (the real desktop window, its terminal session, the events to the
// page and xterm.js drawing them), against the same command read from a
// bare pseudo-terminal loop (the native benchmark's BM_BarePtyCat). Prints
// both rates and their ratio; aim: at least 0.5.
//
//   PLINTHWICK_DESKTOP_APP       the test build of the application, embedding a web UI built with backend settings
//   PLINTHWICK_TERMINAL_BENCH    the native terminal benchmark
//   PLINTHWICK_BENCH_ROUNDS      how many times the page reads the file (default 3; the best counts)
// Needs a display (run under xvfb-run); tests/desktop/bench/terminal-throughput.sh builds and runs it.
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { launchApp } from "../app.mjs";
import { passEnvironmentScreen } from "../setup.mjs";

const FILE_SIZE = 50 * 1024 * 1024;
const LINE = "0123456789 abcdefghijklmnopqrstuvwxyz àèìòù €\n";
// How many drawn bytes the page reports at once (terminalClient.ts).
const REPORT_SHOWN_EVERY = 128 * 1024;
const app = required("PLINTHWICK_DESKTOP_APP");
const nativeBench = required("PLINTHWICK_TERMINAL_BENCH");
const rounds = Number(process.env.PLINTHWICK_BENCH_ROUNDS ?? 3);

function required(name) {
  const value = process.env[name];
  if (!value)
    throw new Error(`${name} must be set (terminal-throughput.sh sets it)`);
  return value;
}

async function writeTextFile(file) {
  const line = Buffer.from(LINE);
  const buffer = Buffer.alloc(Math.ceil(FILE_SIZE / line.length) * line.length);
  for (let offset = 0; offset < buffer.length; offset += line.length)
    line.copy(buffer, offset);
  await writeFile(file, buffer);
  return buffer.length;
}

/** The id of the one terminal session the page has open (the setup wizard's agents step keeps one). */
async function pageTerminal(control) {
  return control.waitFor(
    `if (!document.querySelector('[data-testid="embedded-terminal"] .xterm-screen')) return null;
     const shell = window.__PLINTHWICK_SHELL__;
     for (let n = 1; n <= 9; n += 1) {
       const id = 'term-' + n;
       if (await shell.invoke('terminal_write', { id, data: '' }).then(() => true, () => false)) return id;
     }
     return null;`,
    "the page's terminal session",
    { timeoutMs: 30_000 },
  );
}

/**
 * Milliseconds from typing the command until xterm.js has drawn the line
 * printed after the file. xterm.js may draw into a WebGL canvas, so its text
 * is not in the page: the page's own reports of drawn text to the native side
 * ("terminal_ack", sent every REPORT_SHOWN_EVERY bytes) tell when all of
 * the output, to within one report, has been drawn.
 */
function catInPage(control, id, file, round) {
  // The shell echoes the typed line; only the output of $((…)) says the file has been shown.
  const marker = `BENCH-${round}-END2`;
  return control.eval(`
    const shell = window.__PLINTHWICK_SHELL__;
    const id = ${JSON.stringify(id)};
    const marker = ${JSON.stringify(marker)};
    let received = 0;
    let reported = 0;
    let tail = '';
    let markerSeen = false;
    // Output comes as base64 of the bytes: only each event's last bytes are
    // decoded, so the page's work stays the terminal's own. A repaint that
    // stands for held-back output ends with the screen's rows after the
    // marker's, so the tail is a few screens' rows long.
    const stopListening = await shell.listen('terminal-data', ({ payload }) => {
      if (payload.id !== id) return;
      const encoded = payload.bytes;
      received += (encoded.length / 4) * 3 - (encoded.endsWith('==') ? 2 : encoded.endsWith('=') ? 1 : 0);
      tail = (tail + atob(encoded.slice(-8192))).slice(-8192);
      markerSeen ||= tail.includes(marker);
    });
    const onCall = (event) => {
      const call = JSON.parse(JSON.parse(event.detail).text);
      if (call.command === 'terminal_ack' && call.args.id === id) reported += call.args.bytes;
    };
    document.addEventListener('plinthwick-bridge-call', onCall);
    const done = () => markerSeen && received - reported < ${REPORT_SHOWN_EVERY};
    const started = performance.now();
    await shell.invoke('terminal_write', { id, data: ${JSON.stringify(`cat '${file}'; echo BENCH-${round}-END$((1+1))\r`)} });
    await new Promise((resolve) => {
      const check = () => (done() ? resolve() : setTimeout(check, 5));
      check();
    });
    const elapsed = performance.now() - started;
    stopListening();
    document.removeEventListener('plinthwick-bridge-call', onCall);
    return elapsed;`);
}

async function barePtyRate() {
  const { stdout } = await promisify(execFile)(
    nativeBench,
    [
      "--benchmark_filter=BM_BarePtyCat",
      "--benchmark_format=json",
      "--benchmark_repetitions=3",
    ],
    { maxBuffer: 16 * 1024 * 1024 },
  );
  const runs = JSON.parse(stdout).benchmarks.filter(
    (run) => run.run_type === "iteration",
  );
  return Math.max(...runs.map((run) => run.bytes_per_second));
}

const mib = (rate) => `${(rate / (1024 * 1024)).toFixed(1)} MiB/s`;

const work = await mkdtemp(path.join(tmpdir(), "plinthwick-terminal-bench-"));
let launched;
try {
  const file = path.join(work, "text.txt");
  const bytes = await writeTextFile(file);
  // The control socket is made only in a folder no other user may enter (mkdtemp's is).
  launched = await launchApp(app, work, { LANGUAGE: "it" });
  console.log(
    `first screen: ${await passEnvironmentScreen(launched.control, { stopAtStep: "setup-step-agents" })}`,
  );
  const id = await pageTerminal(launched.control);
  const times = [];
  for (let round = 1; round <= rounds; round += 1) {
    const ms = await catInPage(launched.control, id, file, round);
    times.push(ms);
    console.log(
      `page terminal, round ${round}: ${(ms / 1000).toFixed(2)} s, ${mib(bytes / (ms / 1000))}`,
    );
  }
  const pageRate = bytes / (Math.min(...times) / 1000);
  const bareRate = await barePtyRate();
  console.log(
    `page terminal: ${mib(pageRate)}; bare pty read loop: ${mib(bareRate)}`,
  );
  console.log(`ratio: ${(pageRate / bareRate).toFixed(3)} (aim: at least 0.5)`);
} catch (failure) {
  // The application's own account of what went wrong goes with the failure.
  const log = launched
    ? await readFile(launched.logFile, "utf8").catch(() => "")
    : "";
  console.error(log.split("\n").slice(-30).join("\n"));
  throw failure;
} finally {
  await launched?.stop();
  await rm(work, { recursive: true, force: true });
}
