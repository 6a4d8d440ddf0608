// Pages leave when the user leaves them, in Chromium against the real
// backend: a page left for a work view is not drawn under it, and the
// branch tree dialog closes with its button and with Escape.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let projectId;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("leaving");
  projectId = await alice.rest.rpc("create_project", {
    project_name: "Rimessa",
    project_description: null,
    p_expected_account_id: alice.account.id,
  });
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("leaving a page", () => {
  it("draws no page left behind under the board", async () => {
    const page = await browser.context.newPage();
    for (const from of ["/users", "/profile"]) {
      await page.goto(server.url + from);
      // The kept work views' frame, and the page itself.
      const drawn = page.getByTestId("page-overlay-content").locator(":scope > *");
      await page.waitForFunction(
        () => document.querySelector('[data-testid="page-overlay-content"]')?.children.length === 2,
      );
      await page.evaluate((target) => {
        window.history.pushState({}, "", target);
        window.dispatchEvent(new PopStateEvent("popstate"));
      }, `/projects/${projectId}`);
      await page.getByTestId(`project-page-${projectId}`).waitFor();
      assert.equal(await drawn.count(), 1, `the page of ${from} is gone`);
    }
    await page.close();
  });

  it("closes the branch tree with its button and with Escape", async () => {
    const page = await browser.context.newPage();
    for (const close of [
      (dialog) => dialog.getByRole("button", { name: "Chiudi", exact: true }).click(),
      () => page.keyboard.press("Escape"),
    ]) {
      await page.goto(`${server.url}/projects/${projectId}/git`);
      const dialog = page.getByRole("dialog", { name: "Plinthwick Tree" });
      await dialog.waitFor();
      await close(dialog);
      await page.waitForURL((url) => url.pathname === `/projects/${projectId}`);
      await dialog.waitFor({ state: "detached" });
    }
    await page.close();
  });
});
