// Managing the office against the real local backend: an owner changes a
// room's appearance and a member's floor shows it; the save keeps what the
// editor does not show (a generated photo); a new space appears for the
// member; an archived room opens read only with its history and comes back.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { joinAccount, newPerson } from "./backend.mjs";

let server;
let ownerBrowser;
let memberBrowser;
let ownerPage;
let memberPage;
let owner;
let member;

async function openOffice(browser, person) {
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
  await page.goto(`${server.url}/dashboard`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

const presentation = async () => owner.rest.rpc("office_get_presentation", { p_account_id: owner.account.id });
const structure = async () => owner.rest.rpc("office_get_structure", { p_account_id: owner.account.id });

async function openManagement() {
  await ownerPage
    .getByRole("toolbar", { name: "Strumenti dell’ufficio" })
    .getByRole("button", { name: "Gestisci spazi e stanze" })
    .click();
  return ownerPage.getByRole("dialog", { name: "Gestisci spazi e stanze" });
}

async function openRoomEditor(dialog, name) {
  await dialog
    .getByRole("listitem")
    .filter({ hasText: name })
    .getByRole("button", { name: /Gestisci stanza/ })
    .click();
}

before(async () => {
  owner = await newPerson("manager-owner");
  member = await newPerson("manager-member");
  await joinAccount(owner, member);
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  await structure();
  server = await startWebServer();
  ownerBrowser = await startBrowser();
  memberBrowser = await startBrowser();
  ownerPage = await openOffice(ownerBrowser, owner);
  memberPage = await openOffice(memberBrowser, member);
});

after(async () => {
  await memberBrowser?.close();
  await ownerBrowser?.close();
  await server?.stop();
});

describe("office management", () => {
  it("saves a room's floor colour that the member's floor then shows, keeping its generated photo", async () => {
    const roomId = await memberPage.getByTestId("office-floor").getAttribute("data-active-room");
    const room = (await structure()).rooms.find((candidate) => candidate.id === roomId);
    const photo = {
      id: "5f0c8a52-7d1e-4d53-9a43-1c1f1b0e2a11",
      prompt: "una sala luminosa",
      provider: "p",
      model: "m",
    };
    const stored = (await presentation()).find((doc) => doc.room_id === roomId && doc.kind === "appearance");
    await owner.rest.rpc("office_save_presentation", {
      p_room_id: roomId,
      p_space_id: null,
      p_kind: "appearance",
      p_value: { image: "cafe", customPhoto: photo, hybridBackground: "sage" },
      p_expected_revision: stored?.revision ?? 0,
    });

    const dialog = await openManagement();
    await openRoomEditor(dialog, room.name);
    await dialog.getByRole("tab", { name: "Aspetto" }).click();
    await dialog.getByRole("group", { name: "Pavimento" }).getByRole("button", { name: "Pavimento #4E6166" }).click();
    await dialog.getByRole("group", { name: "Generiche" }).getByRole("button", { name: "Onde marine" }).click();
    await ownerPage.getByRole("button", { name: "Salva stanza" }).click();
    await dialog.getByRole("button", { name: "Crea spazio" }).waitFor();

    await eventually(
      () => memberPage.getByTestId("office-floor").getAttribute("data-active-floor-color"),
      (colour) => colour === "#4e6166",
      "the member's floor colour",
    );
    const saved = (await presentation()).find((doc) => doc.room_id === roomId && doc.kind === "appearance").value;
    assert.deepEqual(saved.customPhoto, photo);
    assert.equal(saved.hybridBackground, "sage");
    assert.equal(saved.image, "cafe");
    assert.deepEqual(saved.isometric, { wallColor: "#e6e2d9", wallArtwork: "waves", floorColor: "#4e6166" });
    await dialog.getByRole("button", { name: "Chiudi" }).first().click();
  });

  it("explains a restricted space without teams and creates an open one the member can reach", async () => {
    const dialog = await openManagement();
    await dialog.getByRole("button", { name: "Crea spazio" }).click();
    await dialog.getByLabel("Nome dello spazio").fill("Laboratori");
    await dialog.getByRole("tab", { name: "Accessi e team" }).click();
    await dialog.getByLabel("Solo i team selezionati").check();
    await dialog.getByRole("status").filter({ hasText: "Seleziona almeno un team con accesso." }).waitFor();
    // The editor tells the dialog's footer of the problem after it has shown it.
    const submit = ownerPage.getByRole("button", { name: "Crea spazio" }).last();
    for (let tries = 0; tries < 100 && !(await submit.isDisabled()); tries += 1) await ownerPage.waitForTimeout(100);
    assert.equal(await submit.isDisabled(), true);
    await dialog.getByLabel("Tutto l’account").check();
    await ownerPage.getByRole("button", { name: "Crea spazio" }).last().click();
    await dialog.getByRole("list", { name: "Spazi dell’ufficio" }).getByText("Laboratori").waitFor();
    await dialog.getByRole("button", { name: "Chiudi" }).first().click();
    await memberPage.getByRole("button", { name: "Spazio successivo" }).waitFor({ timeout: 15_000 });
  });

  it("archives a room, opens it read only with its history, and restores it", async () => {
    const room = (await structure()).rooms.find((candidate) => candidate.name === "Sala riunioni");
    const dialog = await openManagement();
    await openRoomEditor(dialog, room.name);
    await dialog.getByRole("tab", { name: "Gestione" }).click();
    await dialog.getByRole("button", { name: "Archivia stanza" }).click();
    const confirm = ownerPage.locator('[data-slot="confirm-dialog"]');
    await confirm.getByText(`Archiviare “${room.name}”? Rimarrà consultabile in sola lettura.`).waitFor();
    await confirm.getByRole("button", { name: "Archivia" }).click();
    await dialog.getByRole("button", { name: /Archivio/ }).click();
    await dialog.getByRole("button", { name: "Apri archivio" }).click();
    await dialog.getByText("Stanza archiviata: consultazione in sola lettura.").waitFor();
    await dialog.getByText("Nessun messaggio in questa stanza.").waitFor();
    assert.ok((await structure()).rooms.find((candidate) => candidate.id === room.id).archived_at);
    await dialog.getByRole("tab", { name: "Gestione" }).click();
    await dialog.getByRole("button", { name: "Ripristina stanza" }).click();
    await confirm.getByRole("button", { name: "Ripristina" }).click();
    await eventually(
      async () => (await structure()).rooms.find((candidate) => candidate.id === room.id).archived_at,
      (archivedAt) => archivedAt === null,
      "the restored room",
    );
  });
});
