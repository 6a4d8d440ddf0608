// The arcade against the real backend in Chromium: two people of one account
// sit at the same arcade table on the live floor, the game dialog opens for
// both, one opens a lightning quiz, the other takes a seat, and they play its
// eight questions to the results, which both see ranked the same way.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { joinAccount, newPerson } from "./backend.mjs";

const TABLE = "arcade-e2e0001";

let server;
const browsers = [];
let owner;
let member;
let ownerPage;
let memberPage;

async function openOffice(person, roomId) {
  const browser = await startBrowser();
  browsers.push(browser);
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
  await page.goto(`${server.url}/dashboard?officeRoom=${roomId}&officeAccount=${owner.account.id}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

before(async () => {
  owner = await newPerson("arcade-owner");
  member = await newPerson("arcade-member");
  await joinAccount(owner, member);
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  const structure = await owner.rest.rpc("office_get_structure", { p_account_id: owner.account.id });
  const open = structure.rooms.find((room) => room.name === "Open space");
  const [furniture] = await owner.rest.select(
    "office_presentation_documents",
    `select=value,revision&kind=eq.furniture&room_id=eq.${open.id}`,
  );
  await owner.rest.rpc("office_save_presentation", {
    p_room_id: open.id,
    p_space_id: null,
    p_kind: "furniture",
    // Two desks stay for the two people to arrive at; the table takes the lower half of the room.
    p_value: [
      ...furniture.value.filter((item) => item.type !== "desk" || item.y < 200),
      { id: TABLE, type: "arcade", x: 300, y: 360 },
    ],
    p_expected_revision: furniture.revision,
  });
  server = await startWebServer();
  ownerPage = await openOffice(owner, open.id);
  memberPage = await openOffice(member, open.id);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await server?.stop();
});

const dialog = (page) => page.getByTestId("arcade-dialog");

async function sitAtTable(page, seat) {
  await page.locator(`.office-seat-marker[data-seat-id="${TABLE}:${seat}"]`).click({ timeout: 15_000 });
}

describe("the arcade", () => {
  it("opens for two people at one table, who play a quiz to its results", async () => {
    await sitAtTable(ownerPage, 0);
    // Alone at the table: no game yet.
    await ownerPage
      .locator(`[data-testid="office-avatar"][data-person-id="${owner.id}"][data-seat-id="${TABLE}:0"]`)
      .waitFor({ timeout: 15_000 });
    assert.equal(await dialog(ownerPage).count(), 0, "one person alone does not open the games");

    await sitAtTable(memberPage, 1);
    await dialog(ownerPage).waitFor({ timeout: 20_000 });
    await dialog(memberPage).waitFor({ timeout: 20_000 });
    await dialog(ownerPage).getByText("Scegli la prossima sfida").waitFor();

    await dialog(ownerPage).getByRole("button", { name: "Apri il tavolo ↗ Quiz lampo" }).click();
    await dialog(memberPage).getByRole("button", { name: "Prendi posto" }).click({ timeout: 15_000 });
    await dialog(ownerPage).getByRole("button", { name: "Inizia la partita" }).click({ timeout: 15_000 });

    for (let round = 0; round < 8; round += 1) {
      for (const page of [ownerPage, memberPage]) {
        const quiz = dialog(page).locator(`[data-testid="arcade-quiz"][data-round="${round}"][data-phase="answer"]`);
        await quiz.waitFor({ timeout: 20_000 });
        await quiz.getByRole("button").first().click();
        await dialog(page)
          .getByText(/Risposta registrata|Ecco la risposta giusta!/)
          .waitFor({ timeout: 15_000 });
      }
    }

    const results = async (page) => {
      await dialog(page).getByText("Bella partita!").waitFor({ timeout: 20_000 });
      return dialog(page).getByTestId("arcade-result").allInnerTexts();
    };
    const ownerResults = await results(ownerPage);
    assert.equal(ownerResults.length, 2, "both players ranked");
    assert.deepEqual(await results(memberPage), ownerResults, "both see the same results");
    assert.ok(await dialog(ownerPage).getByRole("button", { name: "Rivincita" }).isVisible());
  });
});
