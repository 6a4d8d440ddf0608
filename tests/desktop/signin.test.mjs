// The real application window showing the real web UI: sign-in against the
// local backend the suite started, landing in the workspace.
//
// Environment (set by scripts/suites/50-desktop-signin.sh):
//   PLINTHWICK_DESKTOP_APP       the built plinthwick-office-test executable (the test build)
//   PLINTHWICK_DESKTOP_WORK      a folder for the application's private folders, its log and the screenshot
//   PLINTHWICK_DESKTOP_FBDIR     Xvfb's -fbdir folder (optional: no screenshot without it)
//   PLINTHWICK_BACKEND_URL, PLINTHWICK_PUBLISHABLE_KEY, PLINTHWICK_SERVICE_KEY, PLINTHWICK_BACKEND_DIR
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { createPlainTask, createWorkingUser, signedInRest } from "../../web/e2e/backend.mjs";
import { launchApp } from "./app.mjs";
import { byTestId, passEnvironmentScreen, required, submitLogin } from "./setup.mjs";
import { coloursIn, readScreen, saveScreen } from "./screenshot.mjs";

const run = Date.now().toString(36);
const user = { email: `desktop-${run}@example.test`, password: "finestra-password-1" };
const ACCOUNT_NAME = "Studio Finestra";
const workDir = required("PLINTHWICK_DESKTOP_WORK");

let app;

// The built-in agent answers the persona's questions in the shape of an office answer.
const AGENT_SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      {
        match: '"question"',
        steps: [
          { final: { json: { answer: "Ricevuto: {{input.request.question}}", sourceIds: [], memories: [], actions: [] } } },
        ],
      },
    ],
  },
};

before(async () => {
  await createWorkingUser(user.email, user.password, ACCOUNT_NAME);
  const hostFolder = path.join(workDir, "home", ".plinthwick", "pi");
  await mkdir(hostFolder, { recursive: true, mode: 0o700 });
  await writeFile(path.join(hostFolder, "agent-host.json"), JSON.stringify(AGENT_SCRIPT));
  // Italian is the page's fallback language too; asking for it keeps the texts fixed.
  app = await launchApp(required("PLINTHWICK_DESKTOP_APP"), workDir, { LANGUAGE: "it" });
});

after(async () => {
  await app?.stop();
});

describe("sign-in in the desktop window", () => {
  it("opens the login page of the application's own origin", async (t) => {
    const { control } = app;
    t.diagnostic(`first screen: ${await passEnvironmentScreen(control)}`);
    await control.waitFor(`return location.pathname === '/login' && !!document.getElementById('email')`, "the login form");
    assert.equal(await control.eval("return location.origin + location.pathname"), "plinthwick://app/login");
    assert.equal(await control.eval("return typeof window.__PLINTHWICK_SHELL__"), "object");
    assert.equal(await control.eval("return document.documentElement.lang"), "it");
  });

  it("shows the translated error for a wrong password", async () => {
    const { control } = app;
    await submitLogin(control, user.email, "password-sbagliata");
    const error = await control.waitFor(`return ${byTestId("auth-error")}?.innerText.trim() || null`, "the sign-in error");
    assert.equal(error, "Email o password non corretti.");
    assert.equal(await control.eval("return location.pathname"), "/login");
  });

  it("signs in and lands in the workspace with the account shown", async () => {
    const { control } = app;
    await submitLogin(control, user.email, user.password);
    await control.waitFor(`return location.pathname === '/dashboard'`, "the workspace route", { timeoutMs: 20_000 });
    const account = await control.waitFor(`return ${byTestId("current-account")}?.innerText.trim() || null`, "the current account");
    assert.equal(account, ACCOUNT_NAME);
    assert.equal(await control.eval(`return ${byTestId("signed-in-user")}?.textContent.trim()`), user.email);
    assert.equal(await control.eval(`return !!${byTestId("office-backdrop")}`), true);
    assert.equal(await control.eval(`return !!${byTestId("auth-error")}`), false);
    const windows = await control.request({ op: "windows" });
    assert.ok(windows.some((window) => window.label === "main" && window.visible), JSON.stringify(windows));

    const fbDir = process.env.PLINTHWICK_DESKTOP_FBDIR;
    if (fbDir) {
      // Let the window finish painting what the page just drew.
      await new Promise((resolve) => setTimeout(resolve, 1_000));
      const file = path.join(workDir, "signed-in.png");
      await saveScreen(fbDir, file);
      console.log(`screenshot of the signed-in window: ${file}`);
    }
  });
});

describe("the office floor in the desktop window", () => {
  it("draws the 3D floor with the user at a seat in the real window", async (t) => {
    const { control } = app;
    await control.waitFor(`return location.pathname === '/dashboard' && !!${byTestId("office-floor")}`, "the office floor", {
      timeoutMs: 30_000,
    });
    // The scene's code loads only now; the window's WebGL (software under Xvfb) draws it.
    const drawn = await control.waitFor(
      `const canvas = ${byTestId("office-scene-canvas")};
       // the user is the account's only person; its agents may sit at desks too, working for the persona's test
       const me = [...document.querySelectorAll('[data-testid="office-avatar"]')].find(
         (node) => node.dataset.seatId && node.dataset.personKind === "human");
       return Number(canvas?.dataset.drawnFrames) > 0 && me
         ? { lowEnd: canvas.dataset.lowEnd, seat: me.dataset.seatId, software: window.__PLINTHWICK_SHELL__.softwareRendering }
         : null;`,
      "the 3D floor's first frame with the user seated",
      { timeoutMs: 60_000 },
    );
    // The web view masks the renderer's name: the shell's word decides the low-end path.
    assert.equal(typeof drawn.software, "boolean", "the shell tells the page whether WebGL draws in software");
    if (drawn.software) assert.equal(drawn.lowEnd, "true", "a floor drawn in software takes the low-end path");

    const fbDir = process.env.PLINTHWICK_DESKTOP_FBDIR;
    if (!fbDir) return;
    // The pixels on the screen itself: the canvas's middle shows the rooms, not one flat colour.
    const box = await control.eval(`
      const rect = ${byTestId("office-scene-canvas")}.getBoundingClientRect();
      return { x: rect.x + rect.width / 4, y: rect.y + rect.height / 4, width: rect.width / 2, height: rect.height / 2 };`);
    const origin = await control.eval("return await window.__PLINTHWICK_SHELL__.shell('window.innerPosition', {})");
    const view = await control.eval("return await window.__PLINTHWICK_SHELL__.shell('webview.position', {})");
    await sleep(1_000);
    const screen = await readScreen(fbDir);
    const onScreen = {
      x: Math.round(origin.x + view.x + box.x),
      y: Math.round(origin.y + view.y + box.y),
      width: Math.round(box.width),
      height: Math.round(box.height),
    };
    const colours = coloursIn(screen, onScreen);
    const file = path.join(workDir, "office-floor.png");
    await saveScreen(fbDir, file);
    t.diagnostic(`${colours} colours in the canvas's middle on the screen (renderer low end: ${drawn.lowEnd})`);
    assert.ok(colours > 50, `${colours} colours in ${JSON.stringify(onScreen)} (low end: ${drawn.lowEnd}); see ${file}`);
  });
});

describe("the persona beside the main window", () => {
  const persona = "desktop-avatar";

  it("stands on the desktop once the user is signed in", async () => {
    const { control } = app;
    await control.waitFor(`return !!document.querySelector('.desktop-tobbin-mascot')`, "the mascot", {
      label: persona,
      timeoutMs: 30_000,
    });
    const windows = await control.request({ op: "windows" });
    assert.ok(windows.some((window) => window.label === persona && window.visible), JSON.stringify(windows));
    assert.ok(windows.some((window) => window.label === "main" && window.visible), JSON.stringify(windows));
    assert.equal(await control.eval("return document.documentElement.classList.contains('desktop-tobbin')", persona), true);
  });

  it("opens its chat when the main window asks, and answers a question through its office job on the built-in agent", async () => {
    const { control } = app;
    await control.eval("window.dispatchEvent(new CustomEvent('plinthwick:ask-office', { detail: {} }))");
    await control.waitFor(`return !!document.querySelector('.desktop-tobbin-chat textarea')`, "the persona's chat", {
      label: persona,
    });
    // The window grows to the chat's size once the chat has been drawn.
    let facts;
    const deadline = Date.now() + 20_000;
    do {
      facts = await control.request({ op: "window-facts", label: persona });
      if (facts.width >= 336 && facts.height >= 372) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    } while (Date.now() < deadline);
    assert.ok(facts.width >= 336 && facts.height >= 372, JSON.stringify(facts));
    const question = `Chi lavora oggi ${run}?`;
    await control.eval(
      `const box = document.querySelector('.desktop-tobbin-chat textarea');
       const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
       box.focus();
       setValue.call(box, ${JSON.stringify(question)});
       box.dispatchEvent(new Event('input', { bubbles: true }));
       box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));`,
      persona,
    );
    const answer = await control.waitFor(
      `const replies = [...document.querySelectorAll('.desktop-tobbin-chat [data-role="tobbin"]')];
       return replies.at(-1)?.textContent.trim() || null;`,
      "the persona's answer",
      { label: persona, timeoutMs: 30_000 },
    );
    assert.equal(answer, `Ricevuto: ${question}`);
  });
});

describe("tear-off board windows", () => {
  const shellCall = (operation, args = {}) =>
    `return await window.__PLINTHWICK_SHELL__.shell(${JSON.stringify(operation)}, ${JSON.stringify(args)})`;
  const boardWindows = async (control) =>
    (await control.eval(shellCall("window.getAllWindows"))).filter(
      (name) => name.startsWith("board-") && !name.startsWith("board-preview-"),
    );

  /** The screen point of the centre of the element `selector` finds in the window's page. */
  async function screenPointOf(control, selector, label = "main") {
    const inPage = await control.waitFor(
      `const element = document.querySelector(${JSON.stringify(selector)});
       const box = element?.getBoundingClientRect();
       if (!box || box.width === 0) return null;
       const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
       // Only once nothing lies over it (a page still settling moves things about).
       return element.contains(document.elementFromPoint(centre.x, centre.y)) ? centre : null;`,
      `${selector} in ${label}`,
      { label },
    );
    const origin = await control.eval(shellCall("window.innerPosition"), label);
    const view = await control.eval(shellCall("webview.position"), label);
    return { x: Math.round(origin.x + view.x + inPage.x), y: Math.round(origin.y + view.y + inPage.y) };
  }

  /**
   * A press at `from`, a move in small steps to `to` and, once the page of
   * window `source` shows the board being dragged, the release there: the
   * real pointer, as a hand would move it.
   */
  async function drag(control, from, to, { source = "main", withPreview = false } = {}) {
    await control.request({ op: "pointer", ...from });
    await sleep(100);
    await control.request({ op: "pointer", button: "down" });
    const steps = 12;
    for (let step = 1; step <= steps; step += 1) {
      await control.request({
        op: "pointer",
        x: Math.round(from.x + ((to.x - from.x) * step) / steps),
        y: Math.round(from.y + ((to.y - from.y) * step) / steps),
      });
      await sleep(60);
    }
    // A busy page takes the press late: the pointer stirs at the target until it sees the drag.
    for (let wait = 0; !(await control.eval(`return !!document.querySelector('[data-dragging]')`, source)); wait += 1) {
      if (wait === 100) {
        await control.request({ op: "pointer", button: "up" });
        throw new Error(`the page of ${source} never saw the drag`);
      }
      await control.request({ op: "pointer", x: to.x + (wait % 2), y: to.y });
      await sleep(100);
    }
    // The preview window follows the pointer, outside every window too.
    for (let wait = 0; withPreview && !(await previewShown(control)); wait += 1) {
      assert.ok(wait < 100, "no drag preview window was shown");
      await control.request({ op: "pointer", x: to.x + (wait % 2), y: to.y });
      await sleep(100);
    }
    await control.request({ op: "pointer", ...to });
    await sleep(100);
    await control.request({ op: "pointer", button: "up" });
  }

  async function dismissMissingFolderNotice(control, label = "main") {
    const notice = byTestId("missing-folder-notice");
    await control.waitFor(`return !!${notice}`, "the missing-folder notice", { label });
    await control.eval(
      `[...${notice}.querySelectorAll('button')].find((button) => button.textContent.trim() === 'Prosegui comunque').click()`,
      label,
    );
    await control.waitFor(`return !${notice}`, "the missing-folder notice dismissed", { label });
  }

  const previewShown = async (control) =>
    (await control.request({ op: "windows" })).some(
      (window) => window.label.startsWith("board-preview-") && window.visible,
    );

  it("tears a board out, docks another into its window, reorders the tabs and hands a board back", async () => {
    const { control } = app;
    // Side by side on the 1600 px wide screen: the main window on the left half.
    await control.eval(shellCall("window.setPosition", { x: 0, y: 0 }));
    await control.eval(shellCall("window.setSize", { width: 780, height: 960 }));
    await control.eval(`history.pushState(null, '', '/kanban'); dispatchEvent(new PopStateEvent('popstate'))`);
    await control.waitFor(
      `return window.innerWidth === 780 && !!document.querySelector('[data-board-column]')`,
      "the global board in the resized main window",
    );

    // Out of the window, over no other window: a window of its own.
    const handle = await screenPointOf(control, '[data-testid="board-tear-off-handle"]');
    await drag(control, handle, { x: 1200, y: 300 }, { withPreview: true });
    const [label] = await control.waitFor(
      `const labels = (await window.__PLINTHWICK_SHELL__.shell('window.getAllWindows', {})).filter((name) => /^board-(?!preview-)/.test(name));
       return labels.length === 1 ? labels : null;`,
      "the tear-off window",
    );
    await control.waitFor(`return !!${byTestId("board-page")}`, "the global board in its window", {
      label,
      timeoutMs: 30_000,
    });
    assert.equal(await control.eval(`return document.title`, label), "Board globale");
    await control.waitFor(`return !${byTestId("board-page")}`, "the global board gone from the main window");
    // Centred on the pointer, its top 24 px above it.
    assert.deepEqual(await control.eval(shellCall("window.outerPosition"), label), { x: 560, y: 276 });
    await control.waitFor(
      `return !(await window.__PLINTHWICK_SHELL__.shell('window.getAllWindows', {})).some((name) => name.startsWith('board-preview-'))`,
      "the drag preview window closed",
    );

    // The tear-off window on the right half; a project board dragged over it docks there.
    await control.eval(shellCall("window.setPosition", { label, x: 800, y: 0 }));
    await control.eval(shellCall("window.setSize", { label, width: 800, height: 960 }));
    await control.waitFor(`return window.innerWidth === 800`, "the tear-off window resized", { label });
    const rest = await signedInRest(user.email, user.password);
    const [{ id: accountId }] = await rest.select("accounts", "select=id");
    const projectId = await rest.rpc("create_project", {
      project_name: "Cantiere",
      project_description: "",
      p_expected_account_id: accountId,
    });
    await control.eval(
      `history.pushState(null, '', '/projects/${projectId}'); dispatchEvent(new PopStateEvent('popstate'))`,
    );
    // A project without tasks shows its welcome panel instead of columns.
    await control.waitFor(
      `return !!${byTestId("empty-board")} && !!${byTestId("board-tear-off-handle")}`,
      "the project board in the main window",
    );
    // The project has no folder on this computer: the page says so, and goes on once told to.
    await dismissMissingFolderNotice(control);
    const projectHandle = await screenPointOf(control, '[data-testid="board-tear-off-handle"]');
    await drag(control, projectHandle, { x: 1200, y: 500 });
    const tabs = `return [...document.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent.trim()).join(' | ') || null`;
    assert.equal(await control.waitFor(tabs, "two tabs in the tear-off window", { label }), "Board globale | Cantiere");
    assert.deepEqual(await boardWindows(control), [label]);
    await control.waitFor(`return !${byTestId("board-tear-off-handle")}`, "the project board gone from the main window");

    // The project's whole page came along, on its overview; its views are chosen in place.
    await control.eval(`document.querySelector('[data-board-tab="${projectId}"] [role="tab"]').click()`, label);
    await control.waitFor(
      `return document.querySelector('[data-testid="project-page"]')?.dataset.projectView === 'project'`,
      "the project's overview in the tear-off window",
      { label },
    );
    await dismissMissingFolderNotice(control, label);
    // The overview opens with the assistant, a dialog in a window this narrow; Escape closes it.
    const assistant = `document.querySelector('[role="dialog"]')`;
    await control.waitFor(`return !!${assistant}`, "the assistant beside the overview", { label });
    await control.eval(
      `${assistant}.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`,
      label,
    );
    await control.waitFor(`return !${assistant}`, "the assistant closed", { label });
    await control.eval(
      `[...document.querySelectorAll('[data-testid="project-view-switcher"] button')].find((button) => button.textContent.trim() === 'Board').click()`,
      label,
    );
    await control.waitFor(`return !!${byTestId("empty-board")}`, "the project's board in the tear-off window", { label });
    assert.equal(await control.eval(`return location.pathname`, label), "/board-window");

    // The project's tab let go left of the first tab's centre: it comes first.
    const projectTab = await screenPointOf(control, `[data-board-tab="${projectId}"] [role="tab"]`, label);
    const globalTab = await screenPointOf(control, `[data-board-tab="global"] [role="tab"]`, label);
    await drag(control, projectTab, { x: globalTab.x - 30, y: globalTab.y }, { source: label });
    await control.waitFor(
      `${tabs.replace("return ", "const order = ")}; return order === 'Cantiere | Board globale'`,
      "the tabs reordered",
      { label },
    );

    // The global board's tab dropped on the main window goes back there.
    const movedGlobal = await screenPointOf(control, `[data-board-tab="global"] [role="tab"]`, label);
    await drag(control, movedGlobal, { x: 400, y: 500 }, { source: label });
    await control.waitFor(`return !document.querySelector('[role="tablist"]')`, "one board left in the tear-off window", {
      label,
    });
    await control.eval(`history.pushState(null, '', '/kanban'); dispatchEvent(new PopStateEvent('popstate'))`);
    await control.waitFor(`return !!${byTestId("board-page")}`, "the global board back in the main window");

    // Closing the window hands its last board back too.
    await control.eval(shellCall("window.close", { label }));
    const left = async () => (await control.request({ op: "windows" })).map((window) => window.label).filter((name) => name.startsWith("board-"));
    for (let wait = 0; wait < 50 && (await left()).length > 0; wait += 1) await sleep(100);
    assert.deepEqual(await left(), []);
    await control.eval(
      `history.pushState(null, '', '/projects/${projectId}'); dispatchEvent(new PopStateEvent('popstate'))`,
    );
    await control.waitFor(`return !!${byTestId("board-tear-off-handle")}`, "the project board back in the main window", {
      timeoutMs: 30_000,
    });
  });
});

/**
 * The texts of the toasts a window has shown (the main window forwards its toasts to a visible persona window). The
 * first call leaves an observer in the page that keeps every toast's text, so a toast that comes and goes between two
 * polls of a busy machine is still seen.
 */
const shownToastTexts = `
  const note = () => document.querySelectorAll('[data-sonner-toast]').forEach((toast) => {
    const text = toast.innerText.trim();
    if (text) window.__plinthwickSeenToasts.add(text);
  });
  if (!window.__plinthwickSeenToasts) {
    window.__plinthwickSeenToasts = new Set();
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
  }
  note();
  return [...window.__plinthwickSeenToasts];`;

/** Starts keeping the toasts of both windows, before the action that shows one. */
async function watchToasts(control) {
  for (const label of ["main", "desktop-avatar"]) await control.eval(shownToastTexts, label).catch(() => []);
}

async function waitForToast(control, pattern, what) {
  for (let attempt = 0; attempt < 200; attempt += 1) {
    for (const label of ["main", "desktop-avatar"]) {
      const texts = await control.eval(shownToastTexts, label).catch(() => []);
      const found = texts.find((text) => pattern.test(text));
      if (found) return { label, text: found };
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

describe("toasts in the desktop window", () => {
  it("shows the main window's toast beside the mascot in the persona window", async () => {
    const { control } = app;
    // The page's own report of a local save that failed, as the store raises it.
    await control.eval(
      `window.dispatchEvent(new CustomEvent('plinthwick-persistent-storage-error', { detail: 'disk full' }))`,
    );
    const shown = await waitForToast(control, /Impossibile salvare i dati locali/, "the storage error toast");
    assert.equal(shown.label, "desktop-avatar");
  });
});

describe("downloads in the desktop window", () => {
  /** Answers the save dialog once it shows, as the user would, choosing `file`. */
  async function saveThrough(control, file) {
    for (let attempt = 0; attempt < 200; attempt += 1) {
      const dialogs = await control.request({ op: "dialogs" });
      if (dialogs.some((dialog) => dialog.title === "Salva il file")) {
        // the chooser may still be moving to the file's folder: asked again until it is there
        const answered = await control
          .request({ op: "answer-dialog", title: "Salva il file", response: "accept", path: file })
          .then(
            () => true,
            (error) => (/selection pending/.test(String(error?.message ?? error)) ? false : Promise.reject(error)),
          );
        if (answered) return;
      }
      await sleep(100);
    }
    throw new Error("no save dialog was shown");
  }

  it("saves the project's CSV export where the save dialog says, then says it was exported", async () => {
    const { control } = app;
    const rest = await signedInRest(user.email, user.password);
    const [{ id: accountId }] = await rest.select("accounts", "select=id");
    const projectId = await rest.rpc("create_project", {
      project_name: "Cantiere Finestra",
      project_description: null,
      p_expected_account_id: accountId,
    });
    await createPlainTask(rest, { accountId, projectId, name: "Infissi", startDate: "2026-01-05", endDate: "2026-01-09" });
    await control.eval(
      `history.pushState(null, '', '/projects/${projectId}/overview'); dispatchEvent(new PopStateEvent('popstate'))`,
    );
    await control.waitFor(`return !!${byTestId("project-overview")}`, "the project page");
    await control.waitFor(
      // Project pages opened before stay mounted, hidden: the menu is the one of the page shown.
      `const shown = [...document.querySelectorAll('[data-testid="project-page"]')].find((page) => page.offsetParent);
       const more = shown?.querySelector('button[aria-label="Altro"]');
       if (!more) return false;
       more.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, pointerType: 'mouse' }));
       return true;`,
      "the project's menu button",
    );
    await control.waitFor(
      `const item = [...(${byTestId("project-overflow-menu")}?.querySelectorAll('[role="menuitem"]') ?? [])]
         .find((entry) => entry.textContent.trim() === 'Esporta CSV');
       if (!item) return false;
       item.click();
       return true;`,
      "the CSV export in the project's menu",
    );
    const file = path.join(workDir, "cantiere.csv");
    await watchToasts(control);
    await saveThrough(control, file);
    await waitForToast(control, /CSV esportato/, "the exported toast");
    const text = await readFile(file, "utf8");
    assert.ok(text.startsWith("\uFEFFexternal_id,parent_external_id,name,"), text.slice(0, 60));
    assert.match(text, /,Infissi,/);
  });
});

describe("the run app in the desktop window", () => {
  // A development server that says where it listens and runs until stopped.
  const SERVER = `
const http = require("node:http");
const server = http.createServer((_request, response) => response.end("hello from the project"));
server.listen(0, "127.0.0.1", () => console.log("ready on http://127.0.0.1:" + server.address().port + "/"));
`;
  let project;
  after(async () => {
    if (project) await rm(project, { recursive: true, force: true });
  });

  async function answers(url) {
    try {
      return (await fetch(url)).ok;
    } catch {
      return false;
    }
  }

  // Other dialogs of pages opened before may be there too: this is the run app's.
  const RUN_DIALOG = `[...document.querySelectorAll('[role="dialog"]')].find((d) => d.textContent.includes('Esecuzione applicazione'))`;

  /** Clicks the first element of `selector` shown whose text is `text` (any text when null). */
  const clickShown = (control, selector, text, what) =>
    control.waitFor(
      `const found = [...document.querySelectorAll(${JSON.stringify(selector)})]
         .find((node) => node.offsetParent && (${JSON.stringify(text)} === null || node.textContent.trim() === ${JSON.stringify(text)}));
       if (!found || found.disabled) return false;
       found.click();
       return true;`,
      what,
      { timeoutMs: 20_000 },
    );

  it("runs the project's dev server through the agent host, shows its output live and stops it", async () => {
    const { control } = app;
    project = await mkdtemp(path.join(tmpdir(), "plinthwick-desktop-run-"));
    await writeFile(path.join(project, "package.json"), JSON.stringify({ name: "sito", scripts: { dev: "node server.cjs" } }));
    await writeFile(path.join(project, "server.cjs"), SERVER);
    // A git project runs its primary branch: the folder is a repository on "main".
    const git = (...args) =>
      execFileSync("git", ["-c", "user.name=Test", "-c", "user.email=test@example.test", ...args], { cwd: project });
    git("init", "--quiet", "--initial-branch=main");
    git("add", ".");
    git("commit", "--quiet", "-m", "Sito");

    const rest = await signedInRest(user.email, user.password);
    const [{ id: accountId }] = await rest.select("accounts", "select=id");
    const projectId = await rest.rpc("create_project", {
      project_name: "Cantiere Avvio",
      project_description: null,
      p_expected_account_id: accountId,
    });
    await createPlainTask(rest, { accountId, projectId, name: "Vetrina", startDate: "2026-01-05", endDate: "2026-01-09" });
    const me = await (await fetch(`${process.env.PLINTHWICK_BACKEND_URL}/auth/v1/user`, { headers: rest.headers })).json();
    // The project's folder on this computer, in the application's own store, as the project settings keep it.
    const paths = JSON.stringify({ [projectId]: project });
    await control.eval(
      `await window.__PLINTHWICK_SHELL__.invoke('persistent_storage_write', ${JSON.stringify({ key: `plinthwick-code-project-paths:${me.id}`, value: paths })});
       history.pushState(null, '', '/projects/${projectId}'); dispatchEvent(new PopStateEvent('popstate'))`,
    );
    await clickShown(control, 'button[aria-label="Run"]', null, "the project's Run button");
    await clickShown(control, 'section[aria-label="Scegli il comando di avvio"] li button', "npm run devConsigliato", "the suggested command");

    // The host's run events reach the window: the server's address shows in the log as a link.
    const address = await control
      .waitFor(
        `const link = ${RUN_DIALOG}?.querySelector('[role="log"] a[href^="http://127.0.0.1:"]');
         return link ? link.getAttribute('href') : null;`,
        "the server's address in the run log",
        { timeoutMs: 30_000 },
      )
      .catch(async (failure) => {
        const shown = await control.eval(`return ${RUN_DIALOG}?.innerText ?? '(no dialog)'`);
        const toasts = await control.eval(`return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.innerText)`);
        throw new Error(`${failure.message}\nrun dialog: ${shown}\ntoasts: ${JSON.stringify(toasts)}`);
      });
    assert.ok(await answers(address), "the dev server answers while the run goes on");
    const phase = `${RUN_DIALOG}?.querySelector('[data-phase]')?.dataset.phase`;
    assert.equal(await control.eval(`return ${phase}`), "running");

    await control.waitFor(
      `const stop = [...(${RUN_DIALOG}?.querySelectorAll('button') ?? [])].find((b) => b.textContent.trim() === 'Stop');
       if (!stop || stop.disabled) return false;
       stop.click();
       return true;`,
      "the Stop button",
    );
    await control.waitFor(
      `return ${phase} === 'exited'`,
      "the stopped run",
      { timeoutMs: 20_000 },
    );
    assert.equal(await answers(address), false, "the server is gone with its group");
    assert.match(await control.eval(`return ${RUN_DIALOG}.querySelector('[role="log"]').innerText`), /Esecuzione fermata\./);
  });
});
