// The desk plant on the live floor: the user seated at a desk opens the game
// from the plant beside them, sets a plant up, waters it once (a second
// watering within the hour is refused) and the care survives a reload.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

let server;
let browser;
let page;
let person;

before(async () => {
  person = await newPerson("plant-owner");
  await person.rest.rpc("office_get_structure", { p_account_id: person.account.id });
  server = await startWebServer();
  browser = await startBrowser();
  await signInOnce(browser, server.url, person);
  page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
  const open = (await person.rest.rpc("office_get_structure", { p_account_id: person.account.id })).rooms.find(
    (room) => room.name === "Open space",
  );
  await page.goto(`${server.url}/dashboard?officeRoom=${open.id}&officeAccount=${person.account.id}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the desk plant", () => {
  it("is set up from the desk, watered once an hour and kept after a reload", async () => {
    await page.getByRole("button", { name: "La mia piantina" }).click({ timeout: 15_000 });
    const game = page.getByTestId("desk-plant-game");
    await game.getByLabel("Pianta verde").check();
    await game.getByLabel("Come si chiama?").fill("  Spina  ");
    await game.getByRole("button", { name: "Portala sulla scrivania" }).click();
    await game.getByRole("heading", { name: "Spina" }).waitFor();
    await game.getByRole("button", { name: /Annaffia/ }).click();
    await game.getByRole("status").filter({ hasText: "Una piccola pioggia tutta per te!" }).waitFor();
    assert.equal(await game.getByRole("button", { name: /Annaffia/ }).isDisabled(), true);
    assert.match(await game.getByRole("button", { name: /Annaffia/ }).innerText(), /tra 60 min/);

    await page.reload();
    await page.getByRole("button", { name: "La mia piantina" }).click({ timeout: 15_000 });
    await game.getByText("Cure totali: 1").waitFor();
    assert.equal(await game.getByRole("meter", { name: "Idratazione" }).getAttribute("value"), "80");
  });
});
