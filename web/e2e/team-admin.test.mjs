// Team administration in Chromium against the real backend: the owner
// changes a member's role and rights on the team page, and what the member
// may do in the backend changes with them.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let bob;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("alice");
  bob = await newPerson("bob");
  // As the invitation dialog sends it: the member role with its defaults.
  const invite = await alice.rest.rpc("create_account_invite", {
    p_email: bob.email,
    p_role: "member",
    p_permissions: ["task.write", "chat.write"],
  });
  await bob.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const bobCreatesProject = (name) =>
  bob.rest
    .rpc("create_project", { project_name: name, project_description: null, p_expected_account_id: alice.account.id })
    .then(
      () => "created",
      (failure) => (/Non hai i permessi/.test(failure.message) ? "refused" : failure.message),
    );

const bobRow = async () => {
  const [row] = await alice.rest.select(
    "account_members",
    `select=role,permissions&user_id=eq.${bob.id}&account_id=eq.${alice.account.id}`,
  );
  return row;
};

describe("team administration", () => {
  it("lets the owner change a member's role and rights, and the backend follows", async () => {
    assert.equal(await bobCreatesProject("Prima"), "refused", "a member cannot create projects");
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/users`);
    const card = page.locator(`[data-testid="member-card"][data-user-id="${bob.id}"]`);
    await card.getByText("Creare e modificare attività, Scrivere nella chat di progetto").waitFor();

    await card.getByRole("combobox", { name: "Ruolo" }).click();
    await page.getByRole("option", { name: "Manager" }).click();
    await page.getByText("Ruolo aggiornato").waitFor();
    await eventually(bobRow, (row) => row.role === "manager", "bob's role in the backend");
    assert.equal(await bobCreatesProject("Seconda"), "created", "as a manager bob creates projects");
    await card.getByText(/^Permessi: Creare e gestire progetti/).waitFor();

    await card.getByRole("button", { name: "Permessi", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Permessi del membro" });
    await dialog.getByLabel("Creare e gestire progetti").click();
    await dialog.getByLabel("Invitare membri nell'account").click();
    await dialog.getByRole("button", { name: "Salva permessi" }).click();
    await page.getByText("Permessi aggiornati").waitFor();
    const row = await bobRow();
    assert.deepEqual(row.permissions, ["task.write", "chat.write", "account.write", "account.invite"]);
    assert.equal(await bobCreatesProject("Terza"), "refused", "without project.write bob is refused again");
    await page.close();
  });

  it("shows no management controls to a member, and reads no invitations for them", async () => {
    // Back to the member's defaults: no right to invite.
    await alice.rest.rpc("set_account_member_permissions", {
      p_user_id: bob.id,
      p_permissions: ["task.write", "chat.write"],
    });
    const bobBrowser = await startBrowser();
    try {
      await signInOnce(bobBrowser, server.url, bob);
      const page = await bobBrowser.context.newPage();
      const invitationReads = [];
      page.on("request", (request) => {
        if (request.url().includes("/rest/v1/account_invites")) invitationReads.push(request.url());
      });
      await page.goto(`${server.url}/users`);
      const aliceCard = page.locator(`[data-testid="member-card"][data-user-id="${alice.id}"]`);
      await aliceCard.getByText("Proprietario").waitFor();
      assert.equal(await page.getByRole("combobox", { name: "Ruolo" }).count(), 0);
      assert.equal(await page.getByRole("button", { name: "Rimuovi" }).count(), 0);
      assert.equal(await page.getByRole("button", { name: /^Inviti \(/ }).count(), 0, "no pending invitations button");
      assert.equal(await page.getByRole("button", { name: "Invita utente" }).count(), 0, "no invitation dialog");
      await page.waitForLoadState("networkidle");
      assert.deepEqual(invitationReads, []);
    } finally {
      await bobBrowser.close();
    }
  });
});
