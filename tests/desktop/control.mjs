// A client of the application's test control socket (PLINTHWICK_TEST_CONTROL):
// one JSON request per line, answered in order by one JSON line,
// {"ok": value} or {"error": text}.
import net from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export class ControlClient {
  #socket;
  #buffer = "";
  #waiting = [];

  static async connect(socketPath, isAlive, timeoutMs = 30_000) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if (!isAlive()) throw new Error("the application exited before its control socket was listening");
      const socket = await tryConnect(socketPath);
      if (socket) return new ControlClient(socket);
      await sleep(100);
    }
    throw new Error(`the application's control socket ${socketPath} did not listen within ${timeoutMs} ms`);
  }

  constructor(socket) {
    this.#socket = socket;
    socket.setEncoding("utf8");
    socket.on("data", (chunk) => this.#receive(chunk));
    socket.on("close", () => this.#failAll(new Error("the control socket closed")));
    socket.on("error", (error) => this.#failAll(error));
  }

  /** Sends one request and resolves with its `ok` value; an `error` answer rejects with its text. */
  request(request) {
    return new Promise((resolve, reject) => {
      if (this.#socket.destroyed) return reject(new Error("the control socket is closed"));
      this.#waiting.push({ resolve, reject });
      this.#socket.write(JSON.stringify(request) + "\n");
    });
  }

  /** Runs `script` (the body of an async function) in the window's page. */
  eval(script, label = "main") {
    return this.request({ op: "eval", label, script });
  }

  /** Runs `script` as `eval` does, rejecting once `limitMs` passed without an answer. */
  evalWithin(script, label, limitMs) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the ${label} window did not answer within ${limitMs} ms`)), limitMs);
    });
    return Promise.race([this.eval(script, label), late]).finally(() => clearTimeout(timer));
  }

  /**
   * Waits until `script` answers a value other than null, false or undefined, and resolves with it. A page
   * that never answers (its main loop stuck) counts against the same time, so the failure still says what
   * was waited for.
   */
  async waitFor(script, what, { label = "main", timeoutMs = 20_000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    let last;
    while (Date.now() < deadline) {
      try {
        const value = await this.evalWithin(script, label, Math.max(deadline - Date.now(), 1));
        if (value !== null && value !== false && value !== undefined) return value;
      } catch (error) {
        // A page that is loading or navigating answers with an error: try again.
        last = error;
      }
      await sleep(100);
    }
    const page = await this.evalWithin(
      "return location.href + ' (' + document.visibilityState + ', ' + document.body.innerHTML.length + ' characters) | ' + document.body.innerText.slice(0, 400)",
      label,
      10_000,
    ).catch(
      (error) => `(page unreadable: ${error.message ?? error})`,
    );
    throw new Error(`timed out waiting for ${what}${last ? ` (last error: ${last.message ?? last})` : ""}; page: ${page}`);
  }

  close() {
    this.#socket.destroy();
  }

  #receive(chunk) {
    this.#buffer += chunk;
    let newline;
    while ((newline = this.#buffer.indexOf("\n")) >= 0) {
      const line = this.#buffer.slice(0, newline);
      this.#buffer = this.#buffer.slice(newline + 1);
      const pending = this.#waiting.shift();
      if (!pending) continue;
      let answer;
      try {
        answer = JSON.parse(line);
      } catch {
        pending.reject(new Error(`malformed control answer: ${line}`));
        continue;
      }
      if ("error" in answer) pending.reject(new Error(String(answer.error)));
      else pending.resolve(answer.ok);
    }
  }

  #failAll(error) {
    for (const pending of this.#waiting.splice(0)) pending.reject(error);
  }
}

function tryConnect(socketPath) {
  return new Promise((resolve) => {
    const socket = net.createConnection(socketPath);
    socket.once("connect", () => {
      socket.removeAllListeners("error");
      resolve(socket);
    });
    socket.once("error", () => resolve(null));
  });
}
