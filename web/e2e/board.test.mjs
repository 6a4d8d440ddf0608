// The board against the real local backend: cards created, dragged across
// and within columns (stored, and seen live by a second tab), a batch
// archived and brought back, a filter in the URL and a refused move.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { startBrowser, startWebServer } from "./harness.mjs";
import { createWorkingUser, signedInRest } from "./backend.mjs";

const run = Date.now().toString(36);
const owner = { email: `board-${run}@example.test`, password: "board-password-1" };

let server;
let browser;
let page;
let other;
let rest;
let accountId;
let projectId;
let boardUrl;

async function signIn(target) {
  await target.goto(server.url + "/login");
  await target.locator("#email").fill(owner.email);
  await target.locator("#password").fill(owner.password);
  await target.locator("form").getByRole("button", { name: "Accedi" }).click();
  await target.waitForURL((url) => url.pathname === "/dashboard", { timeout: 15_000 });
}

const column = (target, key) => target.getByTestId(`board-column-${key}`);
const card = (target, name) =>
  target
    .getByTestId("task-card")
    .filter({ has: target.getByTestId("task-card-name").getByText(name, { exact: true }) });
const namesIn = (target, key) => column(target, key).getByTestId("task-card-name").allInnerTexts();

async function taskRow(name) {
  const [row] = await rest.select(
    "tasks",
    `select=id,status,archived_at,task_number&project_id=eq.${projectId}&name=eq.${encodeURIComponent(name)}`,
  );
  return row;
}

async function boardOrder(key) {
  const rows = await rest.select(
    "task_board_states",
    `select=task_id,sort_order,tasks(name)&project_id=eq.${projectId}&column_id=eq.${key}&order=sort_order`,
  );
  return rows.map((row) => row.tasks.name);
}

/** Waits until the check passes (the backend is written to after the page shows the move). */
async function eventually(check, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > deadline) throw failure;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** Presses a card, moves past the drag threshold in steps and releases over the point. */
async function drag(target, from, to) {
  const start = await from.boundingBox();
  await target.mouse.move(start.x + start.width / 2, start.y + start.height / 2);
  await target.mouse.down();
  await target.mouse.move(start.x + start.width / 2 + 10, start.y + start.height / 2 + 10, { steps: 3 });
  await target.mouse.move(to.x, to.y, { steps: 12 });
  await target.getByTestId("drag-copy").waitFor();
  await target.mouse.move(to.x, to.y + 1);
  await target.mouse.up();
}

async function createInColumn(target, key, name) {
  const footer = column(target, key);
  const field = footer.getByRole("textbox", { name: "Nome della nuova attività" });
  // The footer's form stays open after a create, for the next name.
  if ((await field.count()) === 0) await footer.getByRole("button", { name: "Aggiungi" }).click();
  await field.fill(name);
  await field.press("Enter");
  await card(target, name).waitFor();
}

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Board");
  rest = await signedInRest(owner.email, owner.password);
  [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Cantiere",
    project_description: "",
    p_expected_account_id: accountId,
  });
  boardUrl = `${server.url}/projects/${projectId}`;
  page = await browser.context.newPage();
  await signIn(page);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the project board", () => {
  it("creates tasks from the empty board and from a column's footer", async () => {
    await page.goto(boardUrl);
    await page.getByTestId("empty-board").waitFor();
    await page.getByRole("textbox", { name: "Nome della nuova attività" }).fill("Uno");
    await page.getByRole("button", { name: "Crea attività" }).click();
    await card(page, "Uno").waitFor();
    await createInColumn(page, "backlog", "Due");
    await createInColumn(page, "backlog", "Tre");
    assert.deepEqual((await namesIn(page, "backlog")).sort(), ["Due", "Tre", "Uno"]);
    assert.equal((await taskRow("Due")).status, "backlog");
  });

  it("drags a card to another column and reorders a column; a second tab sees the moves live", async () => {
    other = await browser.context.newPage();
    await other.goto(boardUrl);
    await card(other, "Uno").waitFor();
    // A tab in the background gets no frames; the drags happen in the front one.
    await page.bringToFront();

    const target = await column(page, "da_fare").boundingBox();
    await drag(page, card(page, "Uno"), { x: target.x + target.width / 2, y: target.y + 80 });
    await card(page, "Uno").and(column(page, "da_fare").getByTestId("task-card")).waitFor();
    await eventually(async () => assert.equal((await taskRow("Uno")).status, "da_fare"));
    await column(other, "da_fare").getByText("Uno").waitFor();

    const before = await namesIn(page, "backlog");
    const [top, bottom] = before;
    const topBox = await card(page, top).boundingBox();
    await drag(page, card(page, bottom), { x: topBox.x + topBox.width / 2, y: topBox.y + 4 });
    await eventually(async () => assert.deepEqual(await namesIn(page, "backlog"), [bottom, top]));
    await eventually(async () => assert.deepEqual(await boardOrder("backlog"), [bottom, top]));
    await eventually(async () => assert.deepEqual(await namesIn(other, "backlog"), [bottom, top]));
  });

  it("archives a selection together and brings it back with the toast's undo", async () => {
    await page.getByRole("button", { name: "Selezione multipla" }).click();
    await card(page, "Due").click();
    await card(page, "Tre").click();
    assert.equal(await page.getByTestId("batch-status").innerText(), "2 attività selezionate");
    await page
      .getByRole("toolbar", { name: "Azioni sulle attività selezionate" })
      .getByRole("button", { name: "Archivia" })
      .click();
    const toast = page.locator("[data-sonner-toast]").filter({ hasText: "2 attività archiviate" });
    await toast.waitFor();
    assert.equal(await card(page, "Due").count(), 0);
    await eventually(async () => assert.ok((await taskRow("Tre")).archived_at));
    await toast.getByRole("button", { name: "Annulla" }).click();
    await card(page, "Due").waitFor();
    await card(page, "Tre").waitFor();
    await eventually(async () => assert.equal((await taskRow("Tre")).archived_at, null));
    await page.getByRole("button", { name: "Annulla selezione" }).click();
  });

  it("reads its filter from the URL: a task number finds that task only", async () => {
    const { task_number: number } = await taskRow("Tre");
    await page.goto(`${boardUrl}?q=${encodeURIComponent(`#${number}`)}`);
    await card(page, "Tre").waitFor();
    assert.equal(await page.getByTestId("task-card").count(), 1);
    assert.equal(await page.getByRole("searchbox").or(page.getByLabel("Cerca attività")).inputValue(), `#${number}`);
    await page.getByLabel("Cerca attività").fill("");
    await eventually(async () => assert.equal(new URL(page.url()).searchParams.has("q"), false));
    await card(page, "Uno").waitFor();
  });

  it("refuses a move into a merge column and leaves the card where it was", async () => {
    await rest.rpc("save_account_column", {
      p_account_id: accountId,
      p_column_id: null,
      p_key: "rilascio",
      p_title: "Rilascio",
      p_description: null,
      p_color: "#4e7a5a",
      p_agent_role: "none",
      p_notify: false,
      p_on_enter_action: "merge",
      p_merge_target_branch: "main",
      p_merge_delete_source: false,
    });
    const merge = column(page, "rilascio");
    await merge.waitFor();
    // Pinned, the last column sticks to the board's right edge, beside the card's own column.
    await merge.getByRole("button", { name: "Blocca Rilascio" }).click();
    await merge.getByRole("button", { name: "Sblocca Rilascio" }).waitFor();
    await page.getByTestId("board").evaluate((board) => (board.scrollLeft = 0));
    const box = await merge.boundingBox();
    await drag(page, card(page, "Uno"), { x: box.x + box.width / 2, y: box.y + 80 });
    await page.locator("[data-sonner-toast]").filter({ hasText: "l’unione Git non è disponibile" }).waitFor();
    await column(page, "da_fare").getByText("Uno").waitFor();
    assert.equal(await merge.getByTestId("task-card").count(), 0);
    assert.equal((await taskRow("Uno")).status, "da_fare");
  });
});
