// An invitation as a new member meets it: the owner invites from the team
// page, the mail in the outbox carries a link to this web UI, and the invitee
// opening it while signed in joins the account.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson, waitForMailLink } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let ownerBrowser;
let inviteeBrowser;
let alice;
let carol;

before(async () => {
  server = await startWebServer();
  [ownerBrowser, inviteeBrowser] = await Promise.all([startBrowser(), startBrowser()]);
  [alice, carol] = await Promise.all([newPerson("alice"), newPerson("carol")]);
  await signInOnce(ownerBrowser, server.url, alice);
  await signInOnce(inviteeBrowser, server.url, carol);
});

after(async () => {
  await Promise.all([ownerBrowser?.close(), inviteeBrowser?.close()]);
  await server?.stop();
});

describe("invitation mail", () => {
  it("opens the acceptance page of this web UI, and the invitee joins", async () => {
    const since = Date.now() / 1000;
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/users`);
    await page.getByRole("button", { name: "Invita utente" }).click();
    await page.locator("#invite-email").fill(carol.email);
    await page.getByRole("button", { name: "Invia invito" }).click();
    await page.getByText("Invito inviato").waitFor();
    await page.close();

    const link = await waitForMailLink(carol.email, "account_invite", since);
    assert.ok(link.startsWith(`${server.url}/accept-invite?token=`), link);

    const joining = await inviteeBrowser.context.newPage();
    await joining.goto(link);
    await joining.getByText("Invito accettato").waitFor();
    await joining.waitForURL(/\/dashboard/);
    await eventually(
      () =>
        alice.rest.select("account_members", `select=role&user_id=eq.${carol.id}&account_id=eq.${alice.account.id}`),
      (rows) => rows.length === 1 && rows[0].role === "member",
      "carol's membership",
    );
    await joining.close();
  });
});
