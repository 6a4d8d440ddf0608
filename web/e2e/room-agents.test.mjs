// The agents of a room answering in its chat, on real parts: the real
// backend's room function and the agent host's scripted agent through the
// browser road. A message for an agent is routed, answered with a source the
// function offered and checked; a message for a person gets no answer; an
// answer too long is refused and the next agent still answers.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, createPlainTask, joinAccount, newPerson } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

let served;
let browser;
let ada;
let bo;
let nova;
let orso;
let roomId;
let taskId;

// Routing turns answer by the message being routed, the last field of their
// input; each agent answers as itself.
function script() {
  const route = (text, recipientIds) => ({
    match: ['"participants"', `"text":${JSON.stringify(text)}}}`],
    steps: [{ final: { json: { recipientIds } } }],
  });
  const answer = (agent, text) => ({
    match: ['"request"', `"agent":{"id":"${agent.id}"`],
    steps: [{ final: { json: { replies: [{ agentId: agent.id, text }] } } }],
  });
  return {
    defaultProvider: "scripted",
    scripted: {
      turns: [
        route("Nova, a che punto è la fattura?", [nova.id]),
        route("Bo, mi passi il file?", [bo.id]),
        route("Tutti, novità sulla fattura?", [orso.id, nova.id]),
        answer(nova, "Manca l’esportazione XML [fonte: {{input.knowledge.sources.0.id}}]."),
        answer(orso, "x".repeat(1001)),
      ],
    },
  };
}

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  ada = await newPerson("room-agents");
  bo = await newPerson("room-agents-bo");
  await joinAccount(ada, bo);
  const account = ada.account.id;
  const structure = await ada.rest.rpc("office_get_structure", { p_account_id: account });
  const agent = (name) =>
    ada.rest.rpc("create_account_agent", {
      p_account_id: account,
      p_draft: { name, provider: "scripted", model: "scripted" },
    });
  nova = await agent("Nova");
  orso = await agent("Orso");
  const team = await ada.rest.rpc("office_save_team", {
    p_account_id: account,
    p_team_id: null,
    p_name: "Agenti",
    p_description: null,
  });
  for (const member of [orso, nova])
    await ada.rest.rpc("office_set_team_agent", { p_team_id: team, p_agent_id: member.id, p_enabled: true });
  const projectId = await ada.rest.rpc("create_project", {
    project_name: "Fatture",
    project_description: null,
    p_expected_account_id: account,
  });
  await ada.rest.rpc("add_office_team_project", { p_team_id: team, p_project_id: projectId });
  ({ id: taskId } = await createPlainTask(ada.rest, {
    accountId: account,
    projectId,
    name: "Fattura elettronica",
    startDate: "2026-11-20",
    endDate: "2026-11-30",
  }));
  const room = await ada.rest.rpc("office_create_room", {
    p_space_id: structure.spaces[0].id,
    p_name: "Sala agenti",
    p_kind: "work",
    p_access_mode: "inherit",
    p_team_ids: [],
    p_associated_team_ids: [team],
  });
  roomId = room.id ?? room;
  await ada.rest.rpc("office_enter_room", { p_room_id: roomId, p_session_id: randomUUID() });
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "room-agents"),
    hostSettings: script(),
    prefix: "plinthwick-room-agents-",
  });
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await served?.stop();
});

async function openRoom() {
  const page = await browser.context.newPage();
  const people = [
    { id: ada.id, name: "Ada", kind: "human" },
    { id: bo.id, name: "Bo", kind: "human" },
    { id: orso.id, name: "Orso", kind: "agent" },
    { id: nova.id, name: "Nova", kind: "agent" },
  ];
  const params = new URLSearchParams({
    email: ada.email,
    password: ada.password,
    account: ada.account.id,
    room: roomId,
    people: JSON.stringify(people),
    reached: bo.id,
  });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByLabel("Messaggio").waitFor({ timeout: 30_000 });
  return page;
}

const conversation = (page) => page.getByRole("list", { name: "Conversazione" }).getByRole("listitem");

// Sends the message and waits until it shows, and with it the ask it starts.
async function say(page, text) {
  const before = await conversation(page).count();
  await page.getByLabel("Messaggio").fill(text);
  await page.getByRole("button", { name: "Invia" }).click();
  await conversation(page).nth(before).waitFor();
}

// Waits until the agents are no longer being asked.
async function waitForAsk(page, what) {
  await page
    .getByTestId("asking")
    .getByText("no")
    .waitFor({ timeout: 60_000 })
    .catch(async (failure) => {
      throw new Error(`${what}: ${failure.message}\nthe page shows:\n${await page.locator("body").innerText()}`);
    });
}

describe("agents in the room chat", () => {
  it("answer a message addressed to them, and only then, with a checked answer", async () => {
    const page = await openRoom();
    await say(page, "Nova, a che punto è la fattura?");
    await waitForAsk(page, "Nova's answer");
    const [, answer] = await conversation(page).all();
    assert.equal(await answer.getAttribute("data-sender"), nova.id);
    assert.equal(await answer.innerText(), `Nova: Manca l’esportazione XML [fonte: task:${taskId}].`);
    assert.equal(await page.getByRole("alert").count(), 0);

    await say(page, "Bo, mi passi il file?");
    await waitForAsk(page, "the routing of a message for Bo");
    assert.equal(await conversation(page).count(), 3, "a message for a person gets no agent answer");
    assert.equal(await page.getByRole("alert").count(), 0);
    await page.close();
  });

  it("refuses an answer too long and lets the next agent answer", async () => {
    const page = await openRoom();
    await say(page, "Tutti, novità sulla fattura?");
    await waitForAsk(page, "the second agent's answer");
    assert.equal(await page.getByRole("alert").innerText(), "Risposta dell’agente non valida.");
    const senders = await conversation(page).evaluateAll((items) => items.map((item) => item.dataset.sender));
    assert.deepEqual(senders, [ada.id, nova.id], "Orso's answer is not shown, Nova's is");
    await page.close();
  });
});
