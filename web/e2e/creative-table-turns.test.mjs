// Two members of one account at a creative table, on real parts: the real
// backend, and the owner's computer running the shared agent's turns on the
// agent host's scripted agent through the browser road. The owner shares the
// agent from the agents panel. The member asks the agent, which puts a
// proposal on the table, asks it to deepen the proposal in the card's thread,
// and, through the prototype request, for a prototype, which the member tries and comments on; the member
// puts a photo on the table and draws on it, and the owner sees the drawing;
// the proposal is liked and the member's own idea disliked; the owner's
// summary becomes a task of the project's board linked to the liked proposal only.
// At a second table the agent generates images that become proposals, the
// persona cites the project from the knowledge it shares with the table (and
// the owner's memory map shows what it reads while it works, and those
// sources alone when asked), a prototype
// turn is given the project's analysis with its sections, and the next one
// the agent's prototype with its image handed as an asset.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, joinProject, newPerson } from "./backend.mjs";
import { solidPng } from "./avatarPhotos.mjs";
import { eventually, startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const SOFTWARE_WEBGL = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

const PERSONA_CITATION = {
  final: {
    json: {
      decision: "contribute",
      body: "Dal progetto: [il faro]({{input.knowledge.sources.0.href}})",
      votes: [],
      materials: [],
    },
  },
};

// Each turn answers the request's own body (a request's "body" is followed by its
// "purpose", a conversation entry's is not). The summary names the first
// material it was given: the liked proposal, the disliked idea left out.
const SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [
      // The persona (the one given knowledge) reads its sources and cites the project by its link; at the
      // first message of the second table it takes its time, while the memory map beside it is watched.
      {
        match: ['"readerIds":', '"body":"Musa, disegna il faro","purpose"'],
        steps: [{ readSources: "input.knowledge.sources" }, { sleep: 15000 }, PERSONA_CITATION],
      },
      { match: ['"readerIds":'], steps: [{ readSources: "input.knowledge.sources" }, PERSONA_CITATION] },
      // A prototype from the project's analysis, anchored to its first section, with an image of its own.
      {
        match: ['"body":"Musa, un prototipo delle tappe","purpose"'],
        steps: [
          { image: { prompt: "la prima tappa", width: 24, height: 16, rgb: [200, 60, 30] } },
          {
            final: {
              json: {
                decision: "contribute",
                body: "Il prototipo segue l’analisi",
                votes: [],
                materials: [],
                prototypes: [
                  {
                    materialId: null,
                    baseVersion: null,
                    title: "Prototipo delle tappe",
                    body: "{{input.analysisDocument.sections.0.ref}} · {{input.analysisDocument.sections.0.title}} · {{input.analysisDocument.path}}",
                    html: '<!doctype html><html><head><title>Tappe</title></head><body><main data-doc="{{input.analysisDocument.sections.0.ref}}"><h1>Tappe</h1><img alt="tappa" src="prototype-image:0"></main></body></html>',
                  },
                ],
              },
            },
          },
        ],
      },
      // Reworking its prototype, the agent is handed its latest version, the image moved out as an asset.
      {
        match: ['"body":"Musa, rivedi il prototipo delle tappe","purpose"'],
        steps: [
          {
            final: {
              json: {
                decision: "contribute",
                body: "Versione {{input.prototypes.0.version}} di {{input.prototypes.0.materialId}}: {{input.prototypes.0.html}} Immagini: {{input.attachedImages}}",
                votes: [],
                materials: [],
              },
            },
          },
        ],
      },
      // Two images: one for the proposal it names, one left for a proposal of its own.
      {
        match: ['"body":"Musa, disegna il faro","purpose"'],
        steps: [
          { image: { prompt: "il faro di notte", width: 40, height: 30, rgb: [20, 40, 120] } },
          { image: { prompt: "la scogliera", width: 30, height: 20, rgb: [120, 90, 40] } },
          {
            final: {
              json: {
                decision: "contribute",
                body: "Due schizzi del faro",
                votes: [],
                materials: [{ kind: "proposal", title: "Faro di notte", body: "Luce blu", imageIndex: 0 }],
              },
            },
          },
        ],
      },
      {
        match: ['"purpose":"task_summary"'],
        steps: [
          {
            final: {
              json: {
                body: "Un percorso guidato lungo la scogliera",
                tasks: [
                  {
                    name: "Percorso guidato",
                    description: "Tappe e pannelli lungo la scogliera",
                    agent_ids: [],
                    material_ids: ["{{input.materials.0.id}}"],
                  },
                ],
              },
            },
          },
        ],
      },
      {
        match: ['senza creare nuove card.","purpose"'],
        steps: [
          {
            final: {
              json: {
                decision: "contribute",
                body: "Tre tappe: il faro, la grotta, il molo",
                votes: [],
                materials: [],
              },
            },
          },
        ],
      },
      // A comment on its prototype is a reply the agent lets pass.
      { match: ['"body":"Feedback sul prototipo'], steps: [{ final: { json: { decision: "pass" } } }] },
      {
        match: ['dati simulati: la mappa del faro","purpose"'],
        steps: [
          {
            final: {
              json: {
                decision: "contribute",
                body: "Ecco la mappa navigabile",
                votes: [],
                materials: [],
                prototypes: [
                  {
                    materialId: null,
                    baseVersion: null,
                    title: "Mappa del faro",
                    body: "Le tappe sulla mappa",
                    html: "<!doctype html><html><head><title>Mappa</title></head><body><h1>Mappa del faro</h1></body></html>",
                  },
                ],
              },
            },
          },
        ],
      },
      {
        match: ['"body":"Musa, che ne pensi?","purpose"'],
        steps: [
          { think: "Leggo il tavolo" },
          {
            final: {
              json: {
                decision: "contribute",
                body: "Propongo un percorso guidato",
                votes: [],
                materials: [
                  { kind: "proposal", title: "Percorso guidato", body: "Tappe lungo la scogliera", imageIndex: null },
                ],
              },
            },
          },
        ],
      },
    ],
  },
};

let served;
let accountId;
let musaId;
let ownerBrowser;
let memberBrowser;
let owner;
let member;
let projectId;
let sessionId;

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  owner = await newPerson("table-host");
  member = await newPerson("table-guest");
  accountId = owner.account.id;
  projectId = await owner.rest.rpc("create_project", {
    project_name: "Faro",
    project_description: "Il faro che racconta",
    p_expected_account_id: accountId,
  });
  await joinProject(owner, member, projectId);
  await member.rest.rpc("switch_account", { p_account_id: accountId });
  ({ id: musaId } = await owner.rest.rpc("create_account_agent", {
    p_account_id: accountId,
    p_draft: { name: "Musa", provider: "scripted", model: "scripted" },
  }));
  ({ id: sessionId } = await owner.rest.rpc("office_start_brainstorming", {
    p_title: "Serata al faro",
    p_agent_ids: [],
    p_project_id: projectId,
  }));
  served = await serveWithAgentHost({
    pageDir: path.join(E2E_DIR, "creative-table-turns"),
    hostSettings: SCRIPT,
    prefix: "plinthwick-creative-table-",
  });
  // The owner's memory map draws with software WebGL.
  [ownerBrowser, memberBrowser] = await Promise.all([startBrowser(SOFTWARE_WEBGL), startBrowser()]);
});

after(async () => {
  await Promise.all([ownerBrowser?.close(), memberBrowser?.close()]);
  await served?.stop();
});

async function openTable(browser, person, table = sessionId, title = "Serata al faro") {
  const page = await browser.context.newPage();
  const params = new URLSearchParams({ email: person.email, password: person.password, session: table });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByTestId("creative-table").getByRole("heading", { name: title }).waitFor({ timeout: 30_000 });
  return page;
}

/** The memory map in another window of the person's computer. */
async function openMemoryMap(browser, person) {
  const page = await browser.context.newPage();
  const params = new URLSearchParams({ email: person.email, password: person.password, view: "memory" });
  await page.goto(`${served.pageUrl}?${params}`);
  await page.getByTestId("memory-graph-canvas").waitFor({ timeout: 30_000 });
  return page;
}

const sheet = (page, title) => page.getByTestId("table-material").filter({ hasText: title });

async function press(page, title, button) {
  const pressed = sheet(page, title).getByRole("button", { name: button, exact: true });
  await pressed.click();
  await pressed.and(page.locator('[aria-pressed="true"]')).waitFor();
}

describe("a creative table with a shared agent", () => {
  it("lets the agent contribute, and turns the voted summary into a board task", async () => {
    const ownerPage = await openTable(ownerBrowser, owner);
    const memberPage = await openTable(memberBrowser, member);

    // The owner shares Musa, run on the owner's computer; the member's panel no longer offers it.
    await ownerPage.getByRole("button", { name: "Agenti" }).click();
    const agentsPanel = ownerPage.getByTestId("table-agents-panel");
    await agentsPanel.getByRole("checkbox", { name: /Musa/ }).check();
    await agentsPanel.getByRole("button", { name: "Condividi agenti" }).click();
    await agentsPanel.waitFor({ state: "detached" });
    await eventually(
      async () => (await owner.rest.rpc("office_get_brainstorming_session", { p_session_id: sessionId })).agents,
      (seats) => seats.length === 1 && seats[0].name === "Musa" && seats[0].runner_user_id === owner.id,
      "Musa is seated on the owner's computer",
    );
    await memberPage.getByRole("button", { name: "Agenti" }).click();
    const memberAgents = memberPage.getByTestId("table-agents-panel");
    await memberAgents.getByText("Nessun agente da condividere in questo account.").waitFor();
    await memberAgents.getByRole("button", { name: "Torna al tavolo" }).click();
    await eventually(
      async () => (await owner.rest.rpc("office_get_brainstorming_session", { p_session_id: sessionId })).viewers,
      (viewers) => viewers.includes(member.id),
      "the member has joined the table",
    );

    await memberPage.getByLabel("Una nuova idea").fill("Lanterne sugli scogli");
    await memberPage.getByRole("button", { name: "Aggiungi idea" }).click();
    await sheet(memberPage, "Lanterne sugli scogli").waitFor();
    await memberPage.getByLabel("Messaggio al tavolo").fill("Musa, che ne pensi?");
    await memberPage.getByRole("button", { name: "Invia" }).click();

    // The owner's computer runs Musa's turn; both see what it put on the table.
    for (const page of [ownerPage, memberPage]) {
      await page
        .getByTestId("table-conversation")
        .getByText("Propongo un percorso guidato")
        .waitFor({ timeout: 60_000 });
      await sheet(page, "Percorso guidato").waitFor();
    }

    // Deepening the proposal asks Musa in the card's thread; asking again finds the answer instead of a new request.
    await sheet(memberPage, "Percorso guidato").getByRole("button", { name: "Approfondisci" }).click();
    const conversation = memberPage.getByTestId("table-conversation");
    await conversation.getByTestId("thread-title").getByText("Risposte a «Percorso guidato»").waitFor();
    await conversation.getByText("Tre tappe: il faro, la grotta, il molo").waitFor({ timeout: 60_000 });
    await sheet(memberPage, "Percorso guidato").getByRole("button", { name: "Approfondisci" }).click();
    await sheet(memberPage, "Percorso guidato")
      .getByRole("button", { name: "Rispondi alla card" })
      .getByText("2")
      .waitFor();
    await conversation.getByRole("button", { name: "Torna alla chat del tavolo" }).click();
    assert.equal(await conversation.getByText("Tre tappe: il faro, la grotta, il molo").count(), 0);

    // A photo goes on the table; a line drawn on it is shared with the owner.
    await memberPage.getByLabel("Aggiungi foto").setInputFiles({
      name: "scogliera.png",
      mimeType: "image/png",
      buffer: solidPng(200, 100, [40, 90, 160]),
    });
    await sheet(memberPage, "scogliera.png").locator("img").waitFor({ timeout: 30_000 });
    await sheet(memberPage, "scogliera.png").getByRole("button", { name: "Disegna sull’immagine" }).click();
    const editor = memberPage.getByTestId("annotation-editor");
    await editor.locator("img").evaluate((image) => image.decode());
    await editor.getByTestId("annotation-surface").scrollIntoViewIfNeeded();
    const surface = await editor.getByTestId("annotation-surface").boundingBox();
    await memberPage.mouse.move(surface.x + surface.width * 0.2, surface.y + surface.height * 0.5);
    await memberPage.mouse.down();
    await memberPage.mouse.move(surface.x + surface.width * 0.6, surface.y + surface.height * 0.6, { steps: 8 });
    await memberPage.mouse.up();
    await editor.getByRole("button", { name: "Condividi annotazioni" }).click();
    await editor.getByRole("button", { name: "Condividi annotazioni", disabled: true }).waitFor();
    await editor.getByRole("button", { name: "Torna al tavolo" }).click();
    await sheet(ownerPage, "scogliera.png").getByRole("button", { name: "Disegna sull’immagine" }).click();
    const ownerEditor = ownerPage.getByTestId("annotation-editor");
    await ownerEditor.getByTestId("annotation-stroke").waitFor();
    assert.equal(await ownerEditor.getByTestId("annotation-stroke").count(), 1);
    await ownerEditor.getByRole("button", { name: "Torna al tavolo" }).click();

    // A prototype it publishes opens in the viewer at its one version.
    await conversation.getByRole("button", { name: "Prototipo", exact: true }).click();
    const request = conversation.getByTestId("prototype-request");
    assert.equal(await request.getByRole("checkbox", { name: "Musa" }).isChecked(), true);
    await conversation.getByLabel("Cosa deve mostrare il prototipo").fill("la mappa del faro");
    await conversation.getByRole("button", { name: "Invia" }).click();
    await conversation
      .getByText("@Musa Crea un prototipo navigabile autonomo con dati simulati: la mappa del faro")
      .waitFor();
    await sheet(memberPage, "Mappa del faro")
      .getByRole("button", { name: "Apri prototipo" })
      .click({ timeout: 60_000 });
    const viewer = memberPage.getByTestId("prototype-viewer");
    assert.equal(await viewer.getByLabel("Versione").locator("option").textContent(), "Versione 1 · Attuale");
    await viewer.frameLocator("iframe").getByRole("heading", { name: "Mappa del faro" }).waitFor();
    await viewer.getByLabel("Commento sulla versione 1").fill("Più grande il faro");
    await viewer.getByRole("button", { name: "Invia" }).click();
    await viewer.getByText("Commento condiviso nella discussione del tavolo.").waitFor();
    await viewer.getByRole("button", { name: "Chiudi il prototipo" }).click();

    await press(memberPage, "Percorso guidato", "Mi piace");
    await press(memberPage, "Lanterne sugli scogli", "Non mi piace");
    await press(ownerPage, "Percorso guidato", "Mi piace");
    await sheet(ownerPage, "Lanterne sugli scogli")
      .getByRole("button", { name: "Non mi piace", exact: true })
      .getByText("1")
      .waitFor();

    const panel = ownerPage.getByTestId("summary-panel");
    await panel.getByRole("button", { name: "Prepara il riepilogo" }).click();
    const review = panel.getByTestId("summary-task-review");
    await review.waitFor({ timeout: 60_000 }).catch(async (failure) => {
      throw new Error(
        `${failure.message}\nthe table shows:\n${await ownerPage.getByTestId("creative-table").innerText()}`,
      );
    });
    await review.getByText("Un percorso guidato lungo la scogliera").waitFor();
    assert.equal(await review.getByLabel("Titolo del task").inputValue(), "Percorso guidato");
    assert.equal(
      await review.getByRole("checkbox", { name: "Lanterne sugli scogli" }).count(),
      0,
      "the disliked idea is not offered",
    );
    assert.equal(await review.getByRole("checkbox", { name: "Percorso guidato" }).isChecked(), true);
    assert.equal(await review.getByRole("checkbox", { name: "Mappa del faro" }).isChecked(), false);
    await review.getByRole("button", { name: "Crea i task" }).click();
    await panel.getByText("Task creati:").waitFor();

    const snapshot = await member.rest.rpc("office_get_brainstorming_session", { p_session_id: sessionId });
    const [link] = snapshot.task_links;
    assert.equal(link?.name, "Percorso guidato");
    assert.equal(link.project_id, projectId);
    const [task] = await member.rest.select("tasks", `select=id,name,description&id=eq.${link.task_id}`);
    assert.equal(task.description, "Tappe e pannelli lungo la scogliera");
    const proposal = snapshot.materials.find((material) => material.title === "Percorso guidato");
    const linked = await member.rest.rpc("office_get_brainstorming_task_materials", { p_task_ids: [task.id] });
    assert.deepEqual(
      linked.map((material) => material.material_id ?? material.id),
      [proposal.id],
      "the task keeps the liked proposal only",
    );
    await eventually(
      () => memberPage.getByTestId("creative-table").getAttribute("data-session-status"),
      (status) => status === "ended",
      "creating the task ends the table for the member too",
    );
    await Promise.all([ownerPage.close(), memberPage.close()]);
  });

  it("puts the images an agent generates on the table, lets the persona answer from the shared knowledge while the memory map shows it reading, and gives a prototype turn the analysis and the agent's earlier prototype", async () => {
    const { id: table } = await owner.rest.rpc("office_start_brainstorming", {
      p_title: "Faro di notte",
      p_agent_ids: [musaId],
      p_project_id: projectId,
    });
    await owner.rest.rpc("office_set_brainstorming_tobbin", { p_session_id: table, p_enabled: true });
    const ownerPage = await openTable(ownerBrowser, owner, table, "Faro di notte");
    const memberPage = await openTable(memberBrowser, member, table, "Faro di notte");
    // What the persona reads is announced to the windows of the computer running it.
    await ownerPage.evaluate((name) => {
      window.memoryActivity = [];
      new BroadcastChannel(name).onmessage = (event) => window.memoryActivity.push(event.data);
    }, `tobbin-memory:${accountId}:${owner.id}`);

    const memoryPage = await openMemoryMap(ownerBrowser, owner);

    await memberPage.getByLabel("Messaggio al tavolo").fill("Musa, disegna il faro");
    await memberPage.getByRole("button", { name: "Invia" }).click();

    // While the persona works on the owner's computer, the owner's memory map shows it reading the project.
    const live = memoryPage.getByTestId("memory-live-panel");
    await live.getByText("Tobbin sta lavorando con la memoria").waitFor({ timeout: 60_000 });
    const inUse = live.getByText(/^[1-9]\d* fonti in uso$/);
    await inUse.waitFor();
    // Those sources, alone on the map while it reads them.
    const count = (await inUse.innerText()).split(" ")[0];
    await live.getByRole("button", { name: "Mostra le fonti in uso" }).click();
    await memoryPage.getByText("Fonti in uso", { exact: true }).waitFor();
    await eventually(
      () => memoryPage.getByTestId("memory-graph-canvas").getAttribute("data-nodes"),
      (nodes) => nodes === count,
      `only the ${count} sources in use are shown`,
    );
    await live.waitFor({ state: "detached", timeout: 60_000 });
    await memoryPage.close();

    const conversation = memberPage.getByTestId("table-conversation");
    await conversation.getByText("Due schizzi del faro").waitFor({ timeout: 60_000 });
    for (const title of ["Faro di notte", "Proposta di Musa"]) {
      await sheet(memberPage, title).locator("img").waitFor({ timeout: 30_000 });
    }
    const snapshot = await member.rest.rpc("office_get_brainstorming_session", { p_session_id: table });
    const drawn = snapshot.materials.filter((material) => material.image_storage_path);
    assert.deepEqual(
      drawn.map((material) => [material.title, material.content_type, material.image_storage_path]).sort(),
      drawn
        .map((material) => [
          material.title,
          "image/png",
          `${accountId}/${table}/${material.id}/brainstorming/proposal.png`,
        ])
        .sort(),
    );
    assert.equal(drawn.length, 2);

    // The persona cites the project it shares with everyone at the table.
    await conversation
      .getByText("Dal progetto:")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        throw new Error(
          `${failure.message}\nthe table shows:\n${await memberPage.getByTestId("creative-table").innerText()}`,
        );
      });
    const activity = await ownerPage.evaluate(() => window.memoryActivity);
    assert.ok(
      activity.some((message) => message.type === "working" && message.sourceIds.includes(`project:${projectId}`)),
      `the persona announced the project it read: ${JSON.stringify(activity)}`,
    );
    await eventually(
      () => ownerPage.evaluate(() => window.memoryActivity.map((message) => message.type)),
      (types) => types.includes("finished"),
      "the persona's reading ends with its turn",
    );

    // A prototype turn is given the project's analysis, with the sections it may anchor.
    await owner.rest.rpc("save_project_analysis", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_document: {
        revision: 1,
        status: "draft",
        sources: [{ id: "source_text", filename: "analisi.md", text: "# Il faro\n\n## Tappe\n\nTre tappe.\n" }],
        sections: [],
        requirements: [],
        decisions: [],
      },
      p_expected_revision: 0,
    });
    await memberPage.getByLabel("Messaggio al tavolo").fill("Musa, un prototipo delle tappe");
    await memberPage.getByRole("button", { name: "Invia" }).click();
    await sheet(memberPage, "Prototipo delle tappe")
      .getByText("doc-1 · Tappe · analysis.md")
      .waitFor({ timeout: 60_000 })
      .catch(async (failure) => {
        throw new Error(
          `${failure.message}\nthe table shows:\n${await memberPage.getByTestId("creative-table").innerText()}`,
        );
      });

    const { materials } = await member.rest.rpc("office_get_brainstorming_session", { p_session_id: table });
    const tappe = materials.find((material) => material.title === "Prototipo delle tappe");
    await memberPage.getByLabel("Messaggio al tavolo").fill("Musa, rivedi il prototipo delle tappe");
    await memberPage.getByRole("button", { name: "Invia" }).click();
    const handed = conversation.getByText(`Versione 1 di ${tappe.id}:`);
    await handed.waitFor({ timeout: 60_000 }).catch(async (failure) => {
      throw new Error(
        `${failure.message}\nthe table shows:\n${await memberPage.getByTestId("creative-table").innerText()}`,
      );
    });
    const text = await handed.textContent();
    assert.doesNotMatch(text, /data:image/, "no embedded image is handed in the prototype's text");
    // The table's two drawings come first among the images; the prototype's own follows them.
    const [, asset] = /<img alt="tappa" src="(prototype-asset:\d+)">/.exec(text) ?? [];
    assert.equal(asset, "prototype-asset:2", text);
    const images = JSON.parse(text.slice(text.indexOf("Immagini: ") + "Immagini: ".length));
    assert.deepEqual(images[2], { materialId: tappe.id, src: asset });
    assert.equal(images.length, 3);
    await Promise.all([ownerPage.close(), memberPage.close()]);
  });

  it("refuses a prototype turn at a table whose analysis revision was never published", async () => {
    // The project's analysis is the draft saved above: a table named on its revision finds no document.
    const [{ id: analysisId }] = await owner.rest.select("project_analyses", `select=id&project_id=eq.${projectId}`);
    const { id: table } = await owner.rest.rpc("office_start_analysis_brainstorming", {
      p_title: "Faro dall’analisi",
      p_agent_ids: [musaId],
      p_project_id: projectId,
      p_analysis_id: analysisId,
      p_analysis_revision: 1,
    });
    const ownerPage = await openTable(ownerBrowser, owner, table, "Faro dall’analisi");
    await ownerPage.getByLabel("Messaggio al tavolo").fill("Musa, un prototipo delle tappe");
    await ownerPage.getByRole("button", { name: "Invia" }).click();
    const turns = await eventually(
      async () => (await owner.rest.rpc("office_get_brainstorming_session", { p_session_id: table })).turns,
      (list) => list.some((turn) => turn.error),
      "Musa's turn ends",
      // A turn on a loaded machine: the claim, the context and the analysis read, each through the backend.
      600,
    );
    assert.deepEqual(
      turns.map((turn) => turn.error),
      ["Analisi del progetto non disponibile."],
    );
    await ownerPage.close();
  });
});
