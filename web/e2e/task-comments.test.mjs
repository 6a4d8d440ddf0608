// Task comments on the board's side panel, in Chromium against the real
// backend: a notification's link opens the task at a comment three pages
// back, in the side panel and in the task's editor, the people mentioned show as chips that can be taken away, and
// photos pasted or dropped into the composer go with the comment.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { createPlainTask, joinProject, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

// A 1x1 PNG.
const PNG_BASE64 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

let server;
let browser;
let alice;
let bob;
let place;
let oldest;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  [alice, bob] = await Promise.all([newPerson("alice"), newPerson("bob")]);
  const accountId = alice.account.id;
  const projectId = await alice.rest.rpc("create_project", {
    project_name: "Bottega",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await joinProject(alice, bob, projectId);
  const dates = { startDate: "2026-01-05", endDate: "2026-01-09" };
  const task = await createPlainTask(alice.rest, { accountId, projectId, name: "Insegna", ...dates });
  place = { accountId, projectId, taskId: task.id ?? task };
  // 76 comments: the oldest is on the third page of 30.
  for (let index = 0; index < 76; index += 1) {
    const saved = await alice.rest.rpc("save_task_comment", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_task_id: task.id,
      p_content: `Nota ${index}`,
      p_mention_user_ids: [],
    });
    if (index === 0) oldest = (Array.isArray(saved) ? saved[0] : saved).id;
  }
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const boardAt = (query) => `${server.url}/projects/${place.projectId}?task=${place.taskId}${query}`;
const composerBox = (page) =>
  page.getByTestId("task-side-panel").getByPlaceholder("Scrivi un commento o allega una foto… Usa @ per menzionare");

describe("task comments beside the board", () => {
  it("opens the task at a comment three pages back and marks it; a comment that is not there leaves the address", async () => {
    const page = await browser.context.newPage();
    await page.goto(boardAt(`&comment=${oldest}`));
    const targeted = page.getByTestId("task-side-panel").locator("[data-targeted]");
    await targeted.getByText("Nota 0", { exact: true }).waitFor();
    assert.equal(await targeted.count(), 1);
    // The task's editor, opened from the panel, shows the same comment marked.
    await page.getByTestId("task-side-panel").getByRole("button", { name: "Apri dettaglio" }).click();
    const editorTarget = page.getByTestId("task-editor-dialog").locator("[data-targeted]");
    await editorTarget.getByText("Nota 0", { exact: true }).waitFor();
    assert.equal(await editorTarget.count(), 1);

    await page.goto(boardAt("&comment=00000000-0000-4000-8000-000000000000"));
    await page.waitForURL((url) => url.searchParams.get("task") === place.taskId && !url.searchParams.has("comment"));
    await page.close();
  });

  it("shows a mentioned person as a chip, and taking the chip away takes every mention of them", async () => {
    const page = await browser.context.newPage();
    await page.goto(boardAt(""));
    const box = composerBox(page);
    await box.pressSequentially("Guarda @");
    await page.getByRole("option", { name: bob.email }).click();
    const chips = page.getByTestId("mention-chip");
    await chips.getByText(`@${bob.email}`).waitFor();

    // Two mentions of one person make one chip, and its removal takes both.
    await box.fill(`Guarda @[Bob](${bob.id}) e ancora @[Bob](${bob.id}) qui`);
    assert.equal(await chips.count(), 1, "one chip for two mentions of one person");
    await page.getByRole("button", { name: `Togli la menzione di ${bob.email}` }).click();
    await chips.waitFor({ state: "detached" });
    assert.equal(await box.inputValue(), "Guarda e ancora qui");
    await page.close();
  });

  it("sends photos pasted into the text and dropped on the composer with the comment", async () => {
    const page = await browser.context.newPage();
    await page.goto(boardAt(""));
    const box = composerBox(page);
    await box.waitFor();
    await page.evaluate((base64) => {
      const photo = (name) =>
        new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name, { type: "image/png" });
      const pasted = new DataTransfer();
      pasted.items.add(photo("incollata.png"));
      const area = document.querySelector('[data-testid="comment-composer"] textarea');
      area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: pasted, bubbles: true, cancelable: true }));
      const dropped = new DataTransfer();
      dropped.items.add(photo("trascinata.png"));
      dropped.items.add(new File(["testo"], "appunti.txt", { type: "text/plain" }));
      const composer = document.querySelector('[data-testid="comment-composer"]');
      composer.dispatchEvent(new DragEvent("drop", { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, PNG_BASE64);
    await page.getByText("Nei commenti puoi allegare solo foto.").waitFor();
    await page.getByText("incollata.png, trascinata.png").waitFor();
    await page.getByTestId("task-side-panel").getByRole("button", { name: "Commenta" }).click();

    const photos = () =>
      alice.rest.select(
        "task_attachments",
        `select=file_name,comment_id&task_id=eq.${place.taskId}&comment_id=not.is.null&order=file_name`,
      );
    const rows = await eventually(photos, (found) => found.length === 2, "the comment's two photos");
    assert.deepEqual(
      rows.map((row) => row.file_name),
      ["incollata.png", "trascinata.png"],
    );
    const [comment] = await alice.rest.select("task_comments", `select=content&id=eq.${rows[0].comment_id}`);
    assert.equal(comment.content, "\u200b", "a comment of photos alone holds no words");
    await page.close();
  });
});
