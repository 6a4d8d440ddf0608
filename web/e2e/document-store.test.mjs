// A project's published documents, from the browser, against the real
// backend and its storage: a draft is checkpointed and read back, the
// publication stores the file under its hash and reads it back checked,
// a second publication keeps the first revision and its file, a stale one
// is refused, and a file whose bytes changed in storage is refused on read.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { backendSettings, newPerson as person } from "./backend.mjs";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));
const DOCUMENT_ID = "6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b";

let served;
let browser;
let page;
let place;

before(async () => {
  const backend = backendSettings();
  process.env.VITE_PLINTHWICK_BACKEND_URL = backend.url;
  process.env.VITE_PLINTHWICK_PUBLISHABLE_KEY = backend.publishableKey;
  const ada = await person("ada");
  const projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: ada.account.id,
  });
  place = { ada, accountId: ada.account.id, projectId };
  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "document-store"), prefix: "plinthwick-documents-" });
  browser = await startBrowser();
  page = await browser.context.newPage();
  await page.goto(`${served.pageUrl}?${new URLSearchParams({ email: ada.email, password: ada.password })}`);
  await page.getByText(/^user:/).waitFor({ timeout: 30_000 });
});

const ids = () => ({ accountId: place.accountId, projectId: place.projectId });

after(async () => {
  await browser?.close();
  await served?.stop();
});

/** Writes a plan file starting from `baseRevision` and publishes it, in the page. */
function publish(objective, baseRevision, expectedRevision = baseRevision) {
  return page.evaluate(
    async ({ place, objective, baseRevision, expectedRevision, documentId }) => {
      const { documents } = window;
      const document = { id: documentId, objective };
      const header = {
        format: "project-document-v1",
        kind: "plan",
        documentId,
        baseRevision,
        manifestHash: "0".repeat(64),
      };
      const markdown = documents.serializeProjectDocument(header, document);
      try {
        const row = await documents.publishProjectDocument({
          accountId: place.accountId,
          projectId: place.projectId,
          kind: "plan",
          document,
          snapshot: { markdown, hash: await documents.sha256Hex(markdown) },
          manifest: null,
          executionId: null,
          expectedRevision,
          plannerId: null,
          note: null,
        });
        return { revision: row.revision, objectPath: row.object_path };
      } catch (error) {
        return { error: error.message };
      }
    },
    { place: ids(), objective, baseRevision, expectedRevision, documentId: DOCUMENT_ID },
  );
}

const newest = () =>
  page.evaluate(async ({ projectId }) => {
    try {
      const row = await window.documents.loadDocumentRevisions(projectId, "plan");
      return row && { revision: row.revision, objective: row.projection.objective, markdown: row.markdown };
    } catch (error) {
      return { error: error.message };
    }
  }, ids());

describe("published documents", () => {
  it("keeps a checkpointed draft and reads it back", async () => {
    const draft = await page.evaluate(
      async ({ projectId, documentId }) => {
        const { documents } = window;
        const header = {
          format: "project-document-v1",
          kind: "plan",
          documentId,
          baseRevision: 0,
          manifestHash: "0".repeat(64),
        };
        const markdown = documents.serializeProjectDocument(header, { id: documentId, objective: "Bozza" });
        const snapshot = { markdown, hash: await documents.sha256Hex(markdown), header };
        const first = await documents.checkpointProjectDocument({
          projectId,
          kind: "plan",
          documentId,
          executionId: null,
          draft: null,
          snapshot,
        });
        await documents.checkpointProjectDocument({
          projectId,
          kind: "plan",
          documentId,
          executionId: null,
          draft: first,
          snapshot,
        });
        const stale = await documents
          .checkpointProjectDocument({ projectId, kind: "plan", documentId, executionId: null, draft: first, snapshot })
          .then(
            () => null,
            (error) => error.message,
          );
        const read = await documents.loadDocumentDraft(projectId, "plan");
        return { revision: read.revision, same: read.snapshot.markdown === markdown, stale };
      },
      { ...ids(), documentId: DOCUMENT_ID },
    );
    assert.deepEqual(draft, {
      revision: 2,
      same: true,
      stale: "Il documento è stato modificato da un altro membro. Ricarica il documento.",
    });
  });

  it("publishes revisions under their hash, keeps the earlier one and refuses a stale one", async () => {
    assert.equal(await newest(), null);
    const first = await publish("Prima", 0);
    assert.equal(first.revision, 1);
    assert.match(
      first.objectPath,
      new RegExp(`^${place.accountId}/${place.projectId}/plan/${DOCUMENT_ID}/[0-9a-f]{64}\\.md$`),
    );
    assert.equal((await newest()).objective, "Prima");
    const second = await publish("Seconda", 1);
    assert.equal(second.revision, 2);
    assert.deepEqual(await publish("Stantia", 1), {
      error: "Il documento è stato modificato da un altro membro. Ricarica il documento.",
    });
    assert.deepEqual(await publish("Fuori base", 0, 2), { error: "Revisione di pubblicazione non corrispondente." });

    const revisions = await place.ada.rest.select(
      "project_document_revisions",
      `select=revision,object_path&project_id=eq.${place.projectId}&order=revision`,
    );
    assert.deepEqual(
      revisions.map((row) => row.revision),
      [1, 2],
    );
    const stillThere = await page.evaluate(
      async (objectPath) => !(await window.documents.storage.from("project-documents").download(objectPath)).error,
      first.objectPath,
    );
    assert.equal(stillThere, true, "the first revision's file outlives the second publication");
    const drafts = await place.ada.rest.select("project_document_drafts", `select=id&project_id=eq.${place.projectId}`);
    assert.equal(drafts.length, 0, "the publication closed the draft");
  });

  it("refuses a published file whose bytes changed in storage", async () => {
    const [row] = await place.ada.rest.select(
      "project_document_revisions",
      `select=object_path&project_id=eq.${place.projectId}&revision=eq.2`,
    );
    // Only the operator can still write over a published file.
    const key = process.env.PLINTHWICK_SERVICE_KEY;
    const replaced = await fetch(`${backendSettings().url}/storage/v1/object/project-documents/${row.object_path}`, {
      method: "PUT",
      headers: { apikey: key, Authorization: `Bearer ${key}`, "Content-Type": "text/markdown" },
      body: "---\nmanomesso\n",
    });
    assert.ok(replaced.ok, `the operator replaced the file: ${replaced.status}`);
    assert.deepEqual(await newest(), { error: "Il documento pubblicato non corrisponde alla revisione richiesta." });
  });
});
