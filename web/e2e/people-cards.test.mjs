// People cards and the office directory against the real backend: a click on
// a colleague's avatar opens their card, an invitation names the sender's
// table, and the directory of online people invites a batch, where a pending
// colleague is counted and not invited twice; a colleague left without a seat
// is listed among the others present.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

const BROWSER_ARGS = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

let server;
const browsers = [];
let ownerPage;
let memberPage;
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
  memberPage = await openOffice(member);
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

  it("lists a colleague the room has no seat left for among the others present, and opens their card", async () => {
    const accountId = owner.account.id;
    const structure = await owner.rest.rpc("office_get_structure", { p_account_id: accountId });
    await owner.rest.rpc("office_create_room", {
      p_space_id: structure.spaces[0].id,
      p_name: "Saletta",
      p_kind: "work",
      p_access_mode: "inherit",
      p_team_ids: [],
      p_associated_team_ids: [],
    });
    const room = (await owner.rest.rpc("office_get_structure", { p_account_id: accountId })).rooms.find(
      (candidate) => candidate.name === "Saletta",
    );
    const documents = await owner.rest.rpc("office_get_presentation", { p_account_id: accountId });
    await owner.rest.rpc("office_save_furniture_rooms", {
      p_entries: [
        {
          room_id: room.id,
          value: [{ id: "desk-solo", type: "desk", x: 120, y: 120, w: 140, h: 78, single: true }],
          revision: documents.find((doc) => doc.kind === "furniture" && doc.room_id === room.id)?.revision ?? 0,
        },
      ],
    });
    await ownerPage.goto(`${server.url}/dashboard?officeRoom=${room.id}`);
    await ownerPage
      .locator(`[data-testid="office-avatar"][data-person-id="${owner.id}"][data-seat-id="desk-solo:0"]`)
      .waitFor({ timeout: 20_000 });
    await memberPage.goto(`${server.url}/dashboard?officeRoom=${room.id}`);

    const more = ownerPage.getByTestId("office-more-present");
    await more.waitFor({ timeout: 20_000 });
    assert.equal((await more.textContent()).trim(), "+1 presenti");
    assert.equal(
      await ownerPage.locator(`[data-testid="office-avatar"][data-person-id="${member.id}"]`).count(),
      0,
      "the colleague without a seat is not drawn on the floor",
    );
    await more.click();
    const list = ownerPage.getByRole("dialog", { name: "Altri presenti" });
    await list.getByRole("searchbox", { name: "Cerca persone" }).fill("nessuno-con-questo-nome");
    await list.getByText("Nessuna persona trovata").waitFor();
    await list.getByRole("searchbox", { name: "Cerca persone" }).fill(member.email.toUpperCase());
    await list.locator(`[data-testid="office-overflow-row"][data-person-id="${member.id}"]`).waitFor();
    await list.getByRole("searchbox", { name: "Cerca persone" }).fill("");
    await list.locator(`[data-testid="office-overflow-row"][data-person-id="${member.id}"] button`).click();
    await ownerPage.getByTestId("office-person-card").waitFor();
  });
});
