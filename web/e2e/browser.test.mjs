import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createWorkingUser } from "./backend.mjs";
import { startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function freshPage() {
  const page = await browser.context.newPage();
  await page.goto(server.url + "/");
  await page.evaluate(() => window.localStorage.clear());
  return page;
}

describe("the web UI in Chromium", () => {
  it("applies the stored theme before the application script runs", async () => {
    const page = await freshPage();
    await page.evaluate(() => window.localStorage.setItem("plinthwick-color-theme-v1", "dark"));
    // The service worker the first load registered would hand the next load its
    // scripts from its cache, past the hold below, once it has taken over.
    await page.evaluate(async () => {
      for (const registration of await navigator.serviceWorker.getRegistrations()) await registration.unregister();
    });
    // Hold the application's scripts back: whatever is on screen now was painted without them.
    let releaseScripts;
    const held = new Promise((resolve) => (releaseScripts = resolve));
    await page.route(/\/assets\/.*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(server.url + "/", { waitUntil: "commit" });
    await page.waitForFunction(() => document.body !== null);
    const early = await page.evaluate(() => ({
      theme: document.documentElement.dataset.theme,
      background: getComputedStyle(document.body).backgroundColor,
      rendered: document.getElementById("root")?.childElementCount ?? -1,
    }));
    assert.deepEqual(early, { theme: "dark", background: "rgb(20, 25, 34)", rendered: 0 });
    releaseScripts();
    await page.locator("#email").waitFor();
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content), "#141922");
    await page.close();
  });

  it("switches the theme from the selector and keeps it across a reload", async () => {
    const email = `theme-${Date.now().toString(36)}@example.test`;
    await createWorkingUser(email, "tema-password", "Studio Tema");
    const page = await freshPage();
    await page.goto(server.url + "/login?redirect=%2Fprofile");
    await page.locator("#email").fill(email);
    await page.locator("#password").fill("tema-password");
    await page.locator("form").getByRole("button", { name: "Accedi" }).click();
    await page.getByRole("radio", { name: "Scuro" }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    await page.reload();
    await page.getByRole("radio", { name: "Scuro" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    assert.equal(await page.getByRole("radio", { name: "Scuro" }).getAttribute("aria-checked"), "true");
    await page.close();
  });

  it("switches the language and remembers it in the cookie", async () => {
    const page = await freshPage();
    await page.reload();
    await page.getByRole("button", { name: "Accedi" }).waitFor();
    await page.getByRole("combobox", { name: "Scegli la lingua" }).click();
    await page.getByRole("option", { name: "English" }).click();
    await page.getByRole("button", { name: "Sign in" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    const cookies = await browser.context.cookies(server.url);
    assert.equal(cookies.find((cookie) => cookie.name === "plinthwick_locale")?.value, "en");
    await page.reload();
    await page.getByRole("button", { name: "Sign in" }).waitFor();
    await page.close();
  });

  it("shows a toast as the mascot's speech bubble, one at a time", async () => {
    const page = await freshPage();
    await page.reload();
    const stamp = Date.now().toString(36);
    for (const address of [`first-${stamp}@example.test`, `second-${stamp}@example.test`]) {
      await page.getByRole("button", { name: "Password dimenticata?" }).click();
      await page.locator("#recovery-email").fill(address);
      await page.getByRole("button", { name: "Invia il link" }).click();
      await page.getByTestId("recover-sent").waitFor();
      await page.getByRole("button", { name: "Torna all’accesso" }).first().click();
    }
    // The older of the two goes as soon as the newer arrives.
    await page.waitForFunction(() => document.querySelectorAll("[data-sonner-toast]").length === 1, undefined, {
      timeout: 5000,
    });
    const toast = page.locator("[data-sonner-toast]");
    assert.match(await toast.innerText(), /Email inviata/);
    await toast.click();
    await toast.waitFor({ state: "detached" });
    await page.close();
  });

  it("answers the agent bridge as unavailable when no agent host runs", async () => {
    const page = await freshPage();
    const answer = await page.evaluate(async () => {
      const response = await fetch("/__pi", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ method: "gitSnapshot", cwd: "/tmp" }),
      });
      return { status: response.status, text: await response.text() };
    });
    assert.deepEqual(answer, { status: 503, text: "" });
    await page.close();
  });

  it("opens a deep link from the service worker's cache while offline", async () => {
    const page = await freshPage();
    await page.reload();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.locator("#email").waitFor();
    await browser.context.setOffline(true);
    try {
      await page.goto(server.url + "/projects/some-project");
      // Signed out, the workspace path ends on the sign-in page, served from the cache.
      await page.waitForURL((url) => url.pathname === "/login");
      await page.locator("#email").waitFor();
    } finally {
      await browser.context.setOffline(false);
    }
    await page.close();
  });
});
