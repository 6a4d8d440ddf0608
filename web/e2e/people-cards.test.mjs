// People cards and the office directory against the real backend: a click on
// a colleague's avatar opens their card, an invitation names the sender's
// table, and the directory of online people invites a batch, where a pending
// colleague is counted and not invited twice.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

const BROWSER_ARGS = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

let server;
const browsers = [];
let ownerPage;
let owner;
let member;

async function openOffice(person) {
  const browser = await startBrowser(BROWSER_ARGS);
  browsers.push(browser);
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/dashboard`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

before(async () => {
  owner = await newPerson("cards-owner");
  member = await newPerson("cards-member");
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  server = await startWebServer();
  ownerPage = await openOffice(owner);
  await openOffice(member);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await server?.stop();
});

describe("people cards and the directory", () => {
  it("opens a colleague's card, invites them to the table, then offers the online people", async () => {
    const hit = ownerPage.locator(`[data-testid="office-person-hit"][data-person-id="${member.id}"]`);
    await hit.waitFor({ timeout: 20_000 });
    await hit.click();
    const card = ownerPage.getByTestId("office-person-card");
    await card.getByText("Nessun progetto in comune").waitFor({ timeout: 10_000 });
    assert.equal(await card.getByRole("button", { name: "Messaggio" }).count(), 0, "no shared project, no message");

    await card.getByRole("button", { name: "Invita al mio tavolo" }).click();
    await ownerPage.getByText("Invito inviato").waitFor();
    const invitations = await member.rest.select("office_table_invitations", "select=room_id,seat_id");
    assert.equal(invitations.length, 1);
    const roster = await owner.rest.rpc("office_get_room_roster", { p_account_id: owner.account.id });
    const session = roster.find((row) => row.user_id === owner.id);
    assert.deepEqual(
      { room: invitations[0].room_id, seat: invitations[0].seat_id },
      { room: session.room_id, seat: session.seat_id },
      "the invitation names the owner's table",
    );

    await card.getByText("Vuoi invitare qualcun altro al tavolo?").waitFor();
    await card.getByRole("button", { name: "Sì, scegli" }).click();
    const directory = ownerPage.getByRole("dialog", { name: "Persone online" });
    const memberName = await eventually(
      () => directory.getByTestId("office-directory-row").allTextContents(),
      (rows) => rows.length === 1,
      "the member alone among the online people",
    );
    assert.ok(!memberName[0].includes(owner.email), "the user is not offered");
    await directory.getByRole("checkbox").check();
    await directory.getByRole("button", { name: "Invita al mio tavolo (1)" }).click();
    await ownerPage.getByText("Inviti inviati: 0. Inviti già attivi: 1.").waitFor();
    assert.equal(await directory.getByRole("checkbox").isChecked(), false, "the selection clears");
  });
});
