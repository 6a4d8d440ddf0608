// The front office against the real backend in Chromium: the space's rooms as
// cards opened from the floor, a personal sticky note kept across a reload,
// and a double click that opens a room's page with the person in it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

let server;
let browser;
let page;
let person;
let rooms;

before(async () => {
  person = await newPerson("front-office");
  ({ rooms } = await person.rest.rpc("office_get_structure", { p_account_id: person.account.id }));
  server = await startWebServer();
  browser = await startBrowser();
  await signInOnce(browser, server.url, person);
  page = await browser.context.newPage();
  await page.goto(`${server.url}/dashboard`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const frontOffice = () => page.getByTestId("front-office");

async function openFrontOffice() {
  await page.getByRole("button", { name: "Ufficio frontale" }).click({ timeout: 15_000 });
  await frontOffice().getByTestId("front-office-room").first().waitFor({ timeout: 15_000 });
}

describe("the front office", () => {
  it("opens from a double click on empty floor", async () => {
    const floor = page.getByTestId("office-floor");
    await page.getByRole("button", { name: "Ufficio frontale" }).waitFor({ timeout: 15_000 });
    // A point of the floor where nothing but the floor (or its canvas) lies.
    const spot = await floor.evaluate((node) => {
      const box = node.getBoundingClientRect();
      for (const [fx, fy] of [
        [0.92, 0.35],
        [0.08, 0.6],
        [0.92, 0.7],
        [0.5, 0.3],
        [0.3, 0.85],
      ]) {
        const x = box.width * fx;
        const y = box.height * fy;
        const hit = document.elementFromPoint(box.left + x, box.top + y);
        if (hit === node || (hit instanceof HTMLCanvasElement && node.contains(hit))) return { x, y };
      }
      return null;
    });
    assert.ok(spot, "some of the floor is empty");
    await floor.dblclick({ position: spot });
    await frontOffice().getByTestId("front-office-room").first().waitFor({ timeout: 15_000 });
    await page.reload();
    await floor.waitFor({ timeout: 15_000 });
  });

  it("shows the space's rooms and keeps a personal note across a reload", async () => {
    await openFrontOffice();
    const names = await frontOffice()
      .getByTestId("front-office-room")
      .evaluateAll((cards) => cards.map((card) => card.dataset.roomId));
    const open = rooms.filter((room) => !room.archived_at).map((room) => room.id);
    assert.ok(names.length > 0 && names.every((id) => open.includes(id)), "every card is a room of the office");

    await frontOffice().getByRole("button", { name: "Modifica ufficio" }).click();
    await frontOffice().getByRole("toolbar").getByLabel("Aggiungi").selectOption({ label: "Appunti" });
    const note = frontOffice().locator('[data-widget-type="sticky-note"]');
    await note.waitFor();
    await frontOffice().getByRole("button", { name: "Fine modifica" }).click();
    await note.getByRole("textbox", { name: "Appunti" }).fill("Chiamare il fornitore");
    await page.waitForTimeout(300);

    await page.reload();
    await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
    await openFrontOffice();
    assert.equal(await frontOffice().getByRole("textbox", { name: "Appunti" }).inputValue(), "Chiamare il fornitore");
  });

  it("opens a room's page on a double click, with the person in it", async () => {
    const card = frontOffice().getByTestId("front-office-room").first();
    const name = await card.getByRole("button", { name: /^Entra in / }).innerText();
    await card.getByRole("button", { name: `Entra in ${name}` }).dblclick();
    const roomPage = page.getByRole("region", { name: `Pagina stanza ${name}` });
    await roomPage.waitFor({ timeout: 15_000 });
    await roomPage
      .locator(`[data-testid="room-page-person"][data-person-id="${person.id}"]`)
      .waitFor({ timeout: 15_000 });
    await roomPage
      .getByRole("toolbar", { name: "Azioni della stanza" })
      .getByRole("button", { name: "Chiudi" })
      .click();
    await roomPage.waitFor({ state: "detached" });
  });
});
