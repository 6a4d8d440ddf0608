// The team's memory and ideas against the real local backend: the memory
// graph page draws the account's projects and tasks and inspects a node
// picked on the map; a creative table two members worked at shows on the
// ideas page, and its voted summary becomes a task on the project's board.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { after, before, describe, it } from "node:test";
import { createPlainTask, joinProject, newPerson, operatorRest } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

const SOFTWARE_WEBGL = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

let server;
let ownerBrowser;
let memberBrowser;
let owner;
let member;
let accountId;
let projectId;
let sessionId;
let agentId;

function today() {
  const day = new Date().toISOString().slice(0, 10);
  return { startDate: day, endDate: day };
}

/** How many pixels of the map's WebGL canvas differ from its background, labels hidden. */
async function inkOfMap(page) {
  await page.locator("canvas[aria-hidden]").evaluate((labels) => (labels.style.visibility = "hidden"));
  const shot = await page.getByTestId("memory-graph-canvas").screenshot();
  await page.locator("canvas[aria-hidden]").evaluate((labels) => (labels.style.visibility = ""));
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - data[0]) + Math.abs(data[i + 1] - data[1]) + Math.abs(data[i + 2] - data[2]) > 30)
        ink += 1;
    }
    return ink;
  }, shot.toString("base64"));
}

before(async () => {
  server = await startWebServer();
  [ownerBrowser, memberBrowser] = await Promise.all([startBrowser(SOFTWARE_WEBGL), startBrowser(SOFTWARE_WEBGL)]);
  owner = await newPerson("rememberer");
  member = await newPerson("dreamer");
  accountId = owner.account.id;
  projectId = await owner.rest.rpc("create_project", {
    project_name: "Faro Memoria",
    project_description: "Il progetto che ricordiamo",
    p_expected_account_id: accountId,
  });
  await joinProject(owner, member, projectId);
  await member.rest.rpc("switch_account", { p_account_id: accountId });
  await createPlainTask(owner.rest, { accountId, projectId, name: "Mappa dei ricordi", ...today() });
  [{ id: agentId }] = await operatorRest().insert("agents", [
    { account_id: accountId, name: "Musa", created_by: owner.id },
  ]);
  await Promise.all([signInOnce(ownerBrowser, server.url, owner), signInOnce(memberBrowser, server.url, member)]);
});

after(async () => {
  await Promise.all([ownerBrowser?.close(), memberBrowser?.close()]);
  await server?.stop();
});

describe("the memory graph", () => {
  it("draws the account's memory and inspects the node picked on the map", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/tobbin-activity`);
    const canvas = page.getByTestId("memory-graph-canvas");
    await eventually(
      () => canvas.getAttribute("data-nodes"),
      (count) => Number(count) >= 4,
      "the project, its task and the two people are on the map",
    );
    assert.equal(await page.getByRole("alert").count(), 0, "the map draws without a WebGL failure");
    await eventually(
      () => canvas.getAttribute("data-settled"),
      (value) => value === "true",
      "the layout settles",
    );
    assert.ok((await inkOfMap(page)) > 20, "dots and lines are drawn on the map");
    // Only the projects group and a search leave the project alone on the map, in the middle of the canvas.
    for (const group of ["Task", "Conversazioni", "Documenti", "Conoscenza", "Persone", "Attività"]) {
      await page.getByRole("toolbar", { name: "Filtra per tipo" }).getByRole("button", { name: group }).click();
    }
    await page.getByLabel("Cerca nella memoria").fill("Faro Memoria");
    await eventually(
      () => canvas.getAttribute("data-nodes"),
      (count) => count === "1",
      "only the project is left",
    );
    await eventually(
      () => canvas.getAttribute("data-settled"),
      (value) => value === "true",
      "the layout settles",
    );
    const box = await canvas.boundingBox();
    const inspector = page.getByTestId("memory-inspector");
    await eventually(
      async () => {
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        return inspector.getByRole("heading", { name: "Faro Memoria" }).isVisible();
      },
      Boolean,
      "a click on the dot opens the project in the inspector",
    );
    await inspector.getByText("Il progetto che ricordiamo").waitFor();
    await inspector.getByRole("link", { name: "Apri la fonte" }).waitFor();
    await page.close();
  });

  it("reads the graph again when the memory changes", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/tobbin-activity`);
    const canvas = page.getByTestId("memory-graph-canvas");
    const before = Number(
      await eventually(
        () => canvas.getAttribute("data-nodes"),
        (count) => Number(count) >= 4,
        "a graph",
      ),
    );
    await createPlainTask(owner.rest, { accountId, projectId, name: "Nuovo ricordo", ...today() });
    await eventually(
      () => canvas.getAttribute("data-nodes"),
      (count) => Number(count) === before + 1,
      "the new task appears without reloading the page",
      // The change goes through the database's change stream, a debounced read and the layout worker: on a
      // two-core machine running other suites that takes longer than a click's wait.
      300,
    );
    await page.close();
  });
});

describe("the creative table and the ideas page", () => {
  it("lists a table two members worked at, with its counts", async () => {
    const session = await owner.rest.rpc("office_start_brainstorming", {
      p_title: "Idee per il faro",
      p_agent_ids: [agentId],
      p_project_id: projectId,
    });
    sessionId = session.id;
    await member.rest.rpc("office_touch_brainstorming_view", { p_session_id: sessionId, p_view_id: randomUUID() });
    await member.rest.rpc("office_save_brainstorming_material", {
      p_session_id: sessionId,
      p_material: { id: randomUUID(), kind: "idea", title: "Luce che racconta", body: "Il faro proietta le storie" },
    });
    const page = await memberBrowser.context.newPage();
    await page.goto(`${server.url}/ideas`);
    const card = page.getByTestId("idea-table-card");
    await card.getByText("Idee per il faro").waitFor();
    await card.getByText("1 idee").waitFor();
    await card.getByText("Luce che racconta").first().waitFor();
    assert.equal(await card.getAttribute("href"), `/dashboard?creativeSession=${sessionId}`);
    assert.equal(await card.getAttribute("aria-label"), "Riapri il tavolo: Idee per il faro");
    await page.close();
  });

  it("turns an agent's voted proposal into a task on the project's board", async () => {
    const message = randomUUID();
    await member.rest.rpc("office_send_brainstorming_message", {
      p_session_id: sessionId,
      p_message_id: message,
      p_body: "Musa, che ne pensi?",
      p_material_ids: [],
      p_source: "text",
    });
    const execution = randomUUID();
    const turn = { p_session_id: sessionId, p_message_id: message, p_agent_id: agentId, p_execution_id: execution };
    assert.equal(await owner.rest.rpc("office_claim_brainstorming_agent_turn", turn), true);
    assert.equal(
      await owner.rest.rpc("office_claim_brainstorming_agent_turn", { ...turn, p_execution_id: randomUUID() }),
      false,
      "a second computer does not get the same turn",
    );
    const proposal = randomUUID();
    await owner.rest.rpc("office_finish_brainstorming_agent_turn", {
      ...turn,
      p_body: "Propongo un percorso guidato",
      p_materials: [{ id: proposal, kind: "proposal", title: "Percorso guidato", body: "Tappe lungo la scogliera" }],
      p_votes: [],
      p_error: null,
    });
    await member.rest.rpc("office_vote_brainstorming_material", {
      p_session_id: sessionId,
      p_material_id: proposal,
      p_value: 1,
    });
    const summary = randomUUID();
    await owner.rest.rpc("office_request_brainstorming_task_summary", {
      p_session_id: sessionId,
      p_message_id: summary,
      p_agent_id: agentId,
    });
    const summaryTurn = { ...turn, p_message_id: summary, p_execution_id: randomUUID() };
    assert.equal(await owner.rest.rpc("office_claim_brainstorming_agent_turn", summaryTurn), true);
    await owner.rest.rpc("office_finish_brainstorming_task_summary", {
      ...summaryTurn,
      p_result: { body: "Un percorso", tasks: [{ title: "Percorso guidato", material_ids: [proposal] }] },
    });
    const snapshot = await owner.rest.rpc("office_get_brainstorming_session", { p_session_id: sessionId });
    const [created] = await owner.rest.rpc("office_create_brainstorming_tasks", {
      p_session_id: sessionId,
      p_project_id: projectId,
      p_drafts: [{ id: randomUUID(), name: "Percorso guidato", description: "Dal tavolo", material_ids: [proposal] }],
      p_canvas_fingerprint: snapshot.canvas_fingerprint,
    });
    const page = await memberBrowser.context.newPage();
    await page.goto(`${server.url}/projects/${projectId}`);
    await page.locator(`[data-testid="task-card"][data-card-id="${created.id}"]`).first().waitFor();
    await page.goto(`${server.url}/ideas`);
    await page.getByTestId("idea-table-card").getByText("Concluso").waitFor();
    await page.close();
  });
});

describe("the creative table in the browser", () => {
  it("two members start a table, put an idea on it, vote it and talk", async () => {
    const ownerPage = await ownerBrowser.context.newPage();
    await ownerPage.goto(`${server.url}/ideas`);
    const start = ownerPage.getByRole("link", { name: "Nuova sessione" });
    assert.equal(await start.getAttribute("href"), "/dashboard?creativeNew=1");
    // The office under the table draws with software WebGL, which keeps a loaded machine busy: open the form directly.
    await ownerPage.goto(`${server.url}/dashboard?creativeNew=1`);
    const form = ownerPage.getByTestId("creative-table-new");
    await form.getByRole("option", { name: "Faro Memoria" }).waitFor({ state: "attached", timeout: 60_000 });
    await form.getByRole("combobox").selectOption({ label: "Faro Memoria" });
    await form.getByRole("textbox").fill("Serata al faro");
    await form.getByRole("button", { name: "Avvia il tavolo" }).click();
    await ownerPage.waitForURL(/creativeSession=/);
    const tableId = new URL(ownerPage.url()).searchParams.get("creativeSession");
    await ownerPage.getByTestId("creative-table").getByRole("heading", { name: "Serata al faro" }).waitFor();

    const memberPage = await memberBrowser.context.newPage();
    await memberPage.goto(`${server.url}/dashboard?creativeSession=${tableId}`);
    await memberPage.getByTestId("creative-table").getByRole("heading", { name: "Serata al faro" }).waitFor();
    // The member's view of the table is announced before the member writes.
    await eventually(
      async () => (await owner.rest.rpc("office_get_brainstorming_session", { p_session_id: tableId })).viewers,
      (viewers) => viewers.includes(member.id),
      "the member has joined the table",
    );
    await memberPage.getByLabel("Una nuova idea").fill("Lanterne sugli scogli\nUna luce per ogni storia");
    await memberPage.getByRole("button", { name: "Aggiungi idea" }).click();
    await memberPage.getByTestId("table-material").getByText("Una luce per ogni storia").waitFor();

    const sheet = ownerPage.getByTestId("table-material").filter({ hasText: "Lanterne sugli scogli" });
    await sheet.waitFor();
    await sheet.getByRole("button", { name: "Mi piace", exact: true }).click();
    await sheet
      .getByRole("button", { name: "Mi piace", exact: true })
      .and(ownerPage.locator('[aria-pressed="true"]'))
      .waitFor();
    await memberPage
      .getByTestId("table-material")
      .getByRole("button", { name: "Mi piace", exact: true })
      .getByText("1")
      .waitFor();

    await memberPage.getByLabel("Messaggio al tavolo").fill("Mi piace anche a me");
    await memberPage.getByRole("button", { name: "Invia" }).click();
    await ownerPage.getByTestId("table-conversation").getByText("Mi piace anche a me").waitFor();

    await ownerPage.getByRole("button", { name: "Concludi il tavolo" }).click();
    await eventually(
      () => memberPage.getByTestId("creative-table").getAttribute("data-session-status"),
      (status) => status === "ended",
      "the member sees the table ended",
    );
    await Promise.all([ownerPage.close(), memberPage.close()]);
  });
});
