// The real application window showing the real web UI: sign-in against the
// local backend the suite started, landing in the workspace.
//
// Environment (set by scripts/suites/50-desktop-signin.sh):
//   PLINTHWICK_DESKTOP_APP       the built plinthwick-office-test executable (the test build)
//   PLINTHWICK_DESKTOP_WORK      a folder for the application's private folders, its log and the screenshot
//   PLINTHWICK_DESKTOP_FBDIR     Xvfb's -fbdir folder (optional: no screenshot without it)
//   PLINTHWICK_BACKEND_URL, PLINTHWICK_PUBLISHABLE_KEY, PLINTHWICK_SERVICE_KEY, PLINTHWICK_BACKEND_DIR
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { createWorkingUser } from "../../web/e2e/backend.mjs";
import { launchApp } from "./app.mjs";
import { byTestId, passEnvironmentScreen } from "./setup.mjs";
import { saveScreen } from "./screenshot.mjs";

const run = Date.now().toString(36);
const user = { email: `desktop-${run}@example.test`, password: "finestra-password-1" };
const ACCOUNT_NAME = "Studio Finestra";
const workDir = required("PLINTHWICK_DESKTOP_WORK");

let app;

before(async () => {
  await createWorkingUser(user.email, user.password, ACCOUNT_NAME);
  // Italian is the page's fallback language too; asking for it keeps the texts fixed.
  app = await launchApp(required("PLINTHWICK_DESKTOP_APP"), workDir, { LANGUAGE: "it" });
});

after(async () => {
  await app?.stop();
});

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must be set`);
  return value;
}

/** Types into the login form as a user would (React sees ordinary input events) and presses "Accedi". */
function submitLogin(control, email, password) {
  return control.eval(`
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    for (const [id, value] of [['email', ${JSON.stringify(email)}], ['password', ${JSON.stringify(password)}]]) {
      const input = document.getElementById(id);
      input.focus();
      setValue.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const form = document.getElementById('email').closest('form');
    const button = [...form.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Accedi');
    if (!button) throw new Error('no "Accedi" button in the login form');
    button.click();`);
}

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

describe("tear-off board windows", () => {
  it("opens the global board in a window of its own when its handle is dragged out, and takes it back when that closes", async () => {
    const { control } = app;
    await control.eval(`history.pushState(null, '', '/kanban'); dispatchEvent(new PopStateEvent('popstate'))`);
    await control.waitFor(`return !!${byTestId("board-tear-off-handle")}`, "the board's tear-off handle");
    // A drag of the handle released outside the window, as the pointer would give it.
    await control.eval(`
      const handle = ${byTestId("board-tear-off-handle")};
      const box = handle.getBoundingClientRect();
      const at = (type, x, y) => handle.dispatchEvent(new PointerEvent(type, {
        bubbles: true, pointerId: 7, button: 0, isPrimary: true, clientX: x, clientY: y, screenX: 900, screenY: 500 + (type === 'pointerdown' ? 0 : 40),
      }));
      at('pointerdown', box.x + 4, box.y + 2);
      at('pointermove', box.x + 4, box.y + 42);
      at('pointerup', -20, box.y + 42);`);
    const label = await control.waitFor(
      `return (await window.__PLINTHWICK_SHELL__.shell('window.getAllWindows', {})).find((name) => name.startsWith('board-')) || null`,
      "the tear-off window",
    );
    await control.waitFor(
      `return new URLSearchParams(location.search).get('boardWindow') === ${JSON.stringify(label)} && !!${byTestId("board-page")}`,
      "the board in the tear-off window",
      { label, timeoutMs: 30_000 },
    );
    assert.equal(await control.eval(`return document.title`, label), "Board globale");
    await control.waitFor(`return !${byTestId("board-page")}`, "the board gone from the main window");

    await control.eval(`await window.__PLINTHWICK_SHELL__.shell('window.close', { label: ${JSON.stringify(label)} })`);
    await control.waitFor(`return !!${byTestId("board-page")}`, "the board back in the main window", { timeoutMs: 30_000 });
  });
});

describe("toasts in the desktop window", () => {
  it("shows a toast in the main window while no persona window is there to show it", async () => {
    const { control } = app;
    // The page's own report of a local save that failed, as the store raises it.
    await control.eval(
      `window.dispatchEvent(new CustomEvent('plinthwick-persistent-storage-error', { detail: 'disk full' }))`,
    );
    const text = await control.waitFor(
      `return document.querySelector('[data-sonner-toast]')?.innerText.trim() || null`,
      "a toast in the main window",
    );
    assert.match(text, /Impossibile salvare i dati locali/);
  });
});
