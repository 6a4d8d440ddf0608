// The work flow against the real backend in Chromium: two people of one
// account on the live floor; when one writes in their shared project naming
// the other, a message card flies from the writer's avatar to the other's on
// both pages, and the notice of the mention flies from the persona on the
// named person's page alone. The named person's avatar then carries the
// unread mention, which their mentions panel shows and marks read on closing.
// The user's own avatar opens their card, which creates a task for them in
// the queue column of a recent project.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { joinProject, newPerson } from "./backend.mjs";

let server;
const browsers = [];
let owner;
let member;
let ownerPage;
let memberPage;

async function openOffice(person) {
  const browser = await startBrowser();
  browsers.push(browser);
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
  // Every card that flew on this page, kept as it lands, so a short flight is not missed between two looks.
  await page.addInitScript(() => {
    window.__flights = [];
    new MutationObserver(() => {
      for (const card of document.querySelectorAll("[data-testid='work-flow-flight']")) {
        const seen = `${card.dataset.kind} ${card.dataset.source}>${card.dataset.target} ×${card.dataset.count}`;
        if (!window.__flights.includes(seen)) window.__flights.push(seen);
      }
    }).observe(document, { subtree: true, childList: true });
  });
  await page.goto(`${server.url}/dashboard?officeAccount=${owner.account.id}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

const flights = (page) => page.evaluate(() => window.__flights);

before(async () => {
  owner = await newPerson("flow-owner");
  member = await newPerson("flow-member");
  const projectId = await owner.rest.rpc("create_project", {
    project_name: "Flusso",
    project_description: null,
    p_expected_account_id: owner.account.id,
  });
  await joinProject(owner, member, projectId);
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  owner.projectId = projectId;
  server = await startWebServer();
  ownerPage = await openOffice(owner);
  memberPage = await openOffice(member);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await server?.stop();
});

describe("the work flow", () => {
  it("flies a mention from writer to colleague on both floors, and its notice to the colleague alone", async () => {
    for (const [page, other] of [
      [ownerPage, member],
      [memberPage, owner],
    ])
      await page.locator(`[data-testid="office-avatar"][data-person-id="${other.id}"]`).waitFor({ timeout: 20_000 });
    await owner.rest.rpc("save_project_message", {
      p_project_id: owner.projectId,
      p_content: "Guarda qui",
      p_mention_user_ids: [member.id],
      p_message_id: null,
    });
    const message = `message person:${owner.id}>person:${member.id} ×1`;
    for (const page of [ownerPage, memberPage])
      await page.waitForFunction((seen) => window.__flights.includes(seen), message, { timeout: 15_000 });
    const notice = `message tobbin:tobbin>person:${member.id} ×1`;
    await memberPage.waitForFunction((seen) => window.__flights.includes(seen), notice, { timeout: 15_000 });
    assert.deepEqual(await flights(ownerPage), [message], "the owner's page shows no notice meant for the member");
  });

  it("shows the unread mention over the named person's avatar until their mentions panel closes", async () => {
    const bubble = memberPage.getByTestId("office-mentions-bubble");
    await bubble.getByText("1 menzioni non lette").waitFor({ timeout: 15_000 });
    assert.equal(await ownerPage.getByTestId("office-mentions-bubble").count(), 0, "the writer has no mention");
    await bubble.click();
    const panel = memberPage.getByTestId("office-mentions");
    await panel.getByText("Guarda qui").waitFor();
    await panel.getByRole("link", { name: "Apri progetto" }).waitFor();
    await memberPage.keyboard.press("Escape");
    await bubble.waitFor({ state: "detached", timeout: 10_000 });
    // The bubble goes at once; the backend's write follows.
    await eventually(
      () => member.rest.select("notifications", "select=id&read_at=is.null&type=eq.project_mention"),
      (unread) => unread.length === 0,
      "closing the panel marked the mention read",
    );
  });

  it("opens the user's own card, which creates a task assigned to them in the queue column", async () => {
    await ownerPage.getByTestId("office-self-hit").click();
    const card = ownerPage.getByTestId("office-self-card");
    await card.getByRole("link", { name: "Flusso" }).waitFor({ timeout: 10_000 });
    await card.getByRole("button", { name: "Nuovo task" }).click();
    const dialog = ownerPage.getByRole("dialog", { name: "Nuova attività" });
    await dialog.getByLabel("Titolo").fill("Dal mio avatar");
    await dialog.getByRole("button", { name: "Crea", exact: true }).click();
    await ownerPage.getByText("Task creato").waitFor({ timeout: 10_000 });
    const [task] = await owner.rest.select(
      "tasks",
      `select=id,status,task_assignees(user_id)&project_id=eq.${owner.projectId}&name=eq.Dal mio avatar`,
    );
    const [queue] = await owner.rest.select(
      "account_columns",
      `select=key&account_id=eq.${owner.account.id}&agent_role=eq.queue`,
    );
    assert.equal(task.status, queue.key, "in the queue column");
    assert.deepEqual(task.task_assignees, [{ user_id: owner.id }], "assigned to the user");
  });
});
