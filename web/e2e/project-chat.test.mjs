// Project chat in Chromium against the real backend: two members, each in a
// browser of their own, see each other's messages arrive, change and go live.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { joinProject, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browsers = [];
let alice;
let bob;
let projectId;

before(async () => {
  server = await startWebServer();
  alice = await newPerson("alice");
  bob = await newPerson("bob");
  projectId = await alice.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: alice.account.id,
  });
  await joinProject(alice, bob, projectId);
  browsers = await Promise.all([startBrowser(), startBrowser()]);
  await signInOnce(browsers[0], server.url, alice);
  await signInOnce(browsers[1], server.url, bob);
});

after(async () => {
  await Promise.all(browsers.map((browser) => browser.close()));
  await server?.stop();
});

async function openChat(browser) {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/projects/${projectId}/chat`);
  await page.getByText('Conversazione tra i membri di "Sito"').waitFor();
  return page;
}

describe("project chat", () => {
  it("carries messages, edits and deletes live between two members", async () => {
    const [mine, theirs] = [await openChat(browsers[0]), await openChat(browsers[1])];
    await mine.getByText("Nessun messaggio").waitFor();

    await mine.getByLabel("Messaggio", { exact: true }).fill("Ciao team");
    await mine.getByLabel("Messaggio", { exact: true }).press("Enter");
    await theirs.getByText("Ciao team").waitFor();
    assert.equal(await mine.getByText("Ciao team").count(), 1, "the sender sees the message once");
    assert.equal(await theirs.getByRole("button", { name: "Elimina" }).count(), 0, "no delete on others' messages");

    const notices = await eventually(
      () => bob.rest.select("notifications", "select=type&type=eq.chat"),
      (rows) => rows.length === 1,
      "the other member is notified of the new message",
    );
    assert.equal(notices[0].type, "chat");

    await mine.getByRole("button", { name: "Modifica" }).click();
    const editor = mine.getByLabel("Modifica messaggio");
    await editor.fill("Ciao a tutti");
    await editor.press("Enter");
    await mine.getByText("Messaggio aggiornato").waitFor();
    await theirs.getByText("Ciao a tutti").waitFor();

    await mine.getByRole("button", { name: "Elimina" }).click();
    await mine.getByText("Messaggio eliminato").waitFor();
    await theirs.getByText("Ciao a tutti").waitFor({ state: "detached" });
  });

  it("opens beside the project's page from a notification's link, at its message; a member who may not write reads only", async () => {
    const said = [];
    for (const content of ["Primo", "Secondo", "Terzo"])
      said.push(
        await alice.rest.rpc("save_project_message", {
          p_project_id: projectId,
          p_content: content,
          p_mention_user_ids: [],
          p_message_id: null,
        }),
      );
    const target = (Array.isArray(said[1]) ? said[1][0] : said[1]).id;
    await alice.rest.rpc("set_account_member_permissions", { p_user_id: bob.id, p_permissions: ["task.write"] });

    const page = await browsers[1].context.newPage();
    await page.goto(`${server.url}/projects/${projectId}/gantt?chat=1&message=${target}`);
    await page.locator(`[data-message-id="${target}"][data-targeted]`).getByText("Secondo").waitFor();
    await page.getByText("Non hai il permesso di scrivere nella chat di questo progetto.").waitFor();
    assert.equal(await page.getByLabel("Messaggio", { exact: true }).count(), 0, "no composer");

    // A message that is not there leaves the address; closing the chat takes the link's parameters away.
    await page.goto(`${server.url}/projects/${projectId}/gantt?chat=1&message=00000000-0000-4000-8000-000000000000`);
    await page.waitForURL((url) => url.searchParams.get("chat") === "1" && !url.searchParams.has("message"));
    await alice.rest.rpc("set_account_member_permissions", { p_user_id: bob.id, p_permissions: null });
    await page.close();
  });

  it("opens beside the project's page", async () => {
    const page = await browsers[0].context.newPage();
    await page.goto(`${server.url}/projects/${projectId}`);
    await page.getByRole("button", { name: "Chat progetto" }).click();
    await page.getByText('Conversazione tra i membri di "Sito"').waitFor();
    await page.close();
  });
});
