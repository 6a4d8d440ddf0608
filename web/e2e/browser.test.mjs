import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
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
    await page.getByRole("heading", { level: 1, name: "Plinthwick Office" }).waitFor();
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="theme-color"]').content), "#141922");
    await page.close();
  });

  it("switches the theme from the selector and keeps it across a reload", async () => {
    const page = await freshPage();
    await page.reload();
    await page.getByRole("radio", { name: "Scuro" }).click();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    await page.reload();
    await page.getByRole("heading", { level: 1 }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "dark");
    assert.equal(await page.getByRole("radio", { name: "Scuro" }).getAttribute("aria-checked"), "true");
    await page.close();
  });

  it("switches the language and remembers it in the cookie", async () => {
    const page = await freshPage();
    await page.reload();
    await page.getByRole("button", { name: "Mostra una notifica" }).waitFor();
    await page.getByRole("combobox", { name: "Scegli la lingua" }).click();
    await page.getByRole("option", { name: "English" }).click();
    await page.getByRole("button", { name: "Show a notification" }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");
    const cookies = await browser.context.cookies(server.url);
    assert.equal(cookies.find((cookie) => cookie.name === "plinthwick_locale")?.value, "en");
    await page.reload();
    await page.getByRole("button", { name: "Show a notification" }).waitFor();
    await page.close();
  });

  it("shows a toast as the mascot's speech bubble, one at a time", async () => {
    const page = await freshPage();
    await page.reload();
    const show = page.getByTestId("show-toast");
    await show.click();
    await show.click();
    // The older of the two goes as soon as the newer arrives.
    await page.waitForFunction(
      () => document.querySelectorAll("[data-sonner-toast]").length === 1,
      undefined,
      { timeout: 5000 },
    );
    const toast = page.getByTestId("sample-toast");
    assert.match(await toast.innerText(), /Tutto funziona/);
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
    await page.getByRole("heading", { level: 1 }).waitFor();
    await browser.context.setOffline(true);
    try {
      await page.goto(server.url + "/projects/some-project");
      await page.getByRole("heading", { level: 1, name: "Plinthwick Office" }).waitFor();
    } finally {
      await browser.context.setOffline(false);
    }
    await page.close();
  });
});
