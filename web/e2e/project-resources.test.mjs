// A project's resources page against the real local backend and its
// storage: a file uploaded under its stored name, downloaded back, a file of
// another type refused before anything is sent, a resource deleted with its
// file, and an old Word file taken as a document.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { createWorkingUser, signedInRest } from "./backend.mjs";

const run = Date.now().toString(36);
const owner = { email: `project-resources-${run}@example.test`, password: "project-resources-password-1" };

let server;
let browser;
let page;
let rest;
let projectId;
let accountId;

const toast = (text) => page.locator("[data-sonner-toast]").filter({ hasText: text });
const cards = () => page.getByTestId("resource-card");
const stored = () =>
  rest.select("project_resources", `select=filename,content_type,byte_size&project_id=eq.${projectId}`);

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  await createWorkingUser(owner.email, owner.password, "Studio Risorse");
  rest = await signedInRest(owner.email, owner.password);
  [{ id: accountId }] = await rest.select("accounts", "select=id");
  projectId = await rest.rpc("create_project", {
    project_name: "Archivio",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
  await page.goto(`${server.url}/projects/${projectId}/resources`);
  await page.getByText("Nessuna risorsa caricata.").waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the project resources page", () => {
  it("uploads a file under its stored name and downloads it back", async () => {
    await page.getByLabel("Carica file").setInputFiles({
      name: "Relazione finale.TXT",
      mimeType: "text/plain",
      buffer: Buffer.from("Stato dei lavori\n"),
    });
    await cards().filter({ hasText: "Relazione_finale.txt" }).waitFor();
    assert.deepEqual(await stored(), [{ filename: "Relazione_finale.txt", content_type: "text/plain", byte_size: 17 }]);

    const download = page.waitForEvent("download");
    await cards().getByRole("button", { name: "Scarica" }).click();
    const file = await download;
    assert.equal(file.suggestedFilename(), "Relazione_finale.txt");
    assert.equal(await readFile(await file.path(), "utf8"), "Stato dei lavori\n");
  });

  it("opens a Markdown resource in the preview, rendered", async () => {
    await page.getByLabel("Carica file").setInputFiles({
      name: "note.md",
      mimeType: "text/markdown",
      buffer: Buffer.from("# Verbale\n\n- scavi conclusi\n"),
    });
    await cards().getByRole("button", { name: "Apri" }).click();
    const preview = page.getByTestId("resource-preview");
    await preview.getByRole("heading", { name: "Verbale" }).waitFor();
    await preview.getByRole("listitem").filter({ hasText: "scavi conclusi" }).waitFor();
    await page.keyboard.press("Escape");
    await preview.waitFor({ state: "detached" });
  });

  it("marks a resource the analysis uses and warns before deleting it", async () => {
    await rest.rpc("save_project_analysis", {
      p_account_id: accountId,
      p_project_id: projectId,
      p_document: { status: "draft", sources: [{ id: "s1", filename: "note.md", text: "# Verbale" }] },
      p_expected_revision: 0,
    });
    await page.reload();
    const card = cards().filter({ hasText: "note.md" });
    await card.getByText("Usata nell’analisi").waitFor();
    assert.equal(await cards().filter({ hasText: "Relazione_finale.txt" }).getByText("Usata nell’analisi").count(), 0);
    await card.getByRole("button", { name: "Elimina note.md" }).click();
    const confirm = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await confirm.getByText("al suo posto comparirà “Risorsa non più disponibile”").waitFor();
    await confirm.getByRole("button", { name: "Elimina risorsa" }).click();
    await card.waitFor({ state: "detached" });
  });

  it("refuses a file of another type before sending anything", async () => {
    await page.getByLabel("Carica file").setInputFiles({
      name: "foglio.xlsx",
      mimeType: "application/octet-stream",
      buffer: Buffer.from("x"),
    });
    await toast("foglio.xlsx: formato non supportato").waitFor();
    assert.equal((await stored()).length, 1);
  });

  it("deletes a resource with its file once confirmed", async () => {
    await cards().getByRole("button", { name: "Elimina Relazione_finale.txt" }).click();
    const confirm = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await confirm.getByText("Eliminare Relazione_finale.txt?").waitFor();
    await confirm.getByRole("button", { name: "Elimina risorsa" }).click();
    await page.getByText("Nessuna risorsa caricata.").waitFor();
    assert.deepEqual(await stored(), []);
    // The file went with the row: a file left behind is reported.
    assert.equal(await toast("Rimozione del file della risorsa non riuscita").count(), 0);
  });

  it("takes an old Word file as a document", async () => {
    const picker = page.getByLabel("Carica file");
    assert.match((await picker.getAttribute("accept")) ?? "", /\.doc(,|$)/);
    await picker.setInputFiles({
      name: "Vecchio capitolato.doc",
      mimeType: "application/msword",
      buffer: Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]),
    });
    await cards().filter({ hasText: "Vecchio_capitolato.doc" }).waitFor();
    assert.deepEqual(await stored(), [
      { filename: "Vecchio_capitolato.doc", content_type: "application/msword", byte_size: 8 },
    ]);
  });
});
