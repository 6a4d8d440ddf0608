// A new project's folder readied through the browser road, the way the
// desktop application does it: the folder chosen, `git init` run by the
// agent host only after the user agrees, and a commit there carrying the
// author identity stored for the project.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startBrowser } from "./harness.mjs";
import { serveWithAgentHost } from "./hostRoad.mjs";

const E2E_DIR = path.dirname(fileURLToPath(import.meta.url));

let served;
let browser;
let folder;
let page;

const git = (...args) => execFileSync("git", ["-C", folder, ...args], { encoding: "utf8" }).trim();
const status = () => page.getByTestId("status");

before(async () => {
  folder = await mkdtemp(path.join(tmpdir(), "plinthwick-project-folder-"));
  await writeFile(path.join(folder, "README.md"), "# Sito\n");
  served = await serveWithAgentHost({ pageDir: path.join(E2E_DIR, "project-folder"), prefix: "plinthwick-folder-" });
  browser = await startBrowser();
  page = await browser.context.newPage();
  await page.goto(`${served.pageUrl}?cwd=${encodeURIComponent(folder)}`);
});

after(async () => {
  await browser?.close();
  await served?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

describe("a new project's folder", () => {
  it("is chosen with the folder dialog and made a repository only once the user agrees", async () => {
    await page.getByRole("button", { name: "Sfoglia" }).click();
    assert.equal(await page.getByLabel("Cartella sul PC").inputValue(), folder);

    await page.getByRole("button", { name: "Prepara cartella" }).click();
    const confirm = page.getByRole("alertdialog").or(page.getByRole("dialog"));
    await confirm.getByText("Inizializzare Git?").waitFor();
    await confirm.getByRole("button", { name: "Annulla" }).click();
    await status().filter({ hasText: "git init rifiutato" }).waitFor();
    assert.equal(existsSync(path.join(folder, ".git")), false);

    await page.getByRole("button", { name: "Prepara cartella" }).click();
    await confirm.getByRole("button", { name: "Esegui git init" }).click();
    await page
      .locator("[data-sonner-toast]")
      .filter({ hasText: "Repository Git inizializzato nella cartella" })
      .waitFor();
    await status().filter({ hasText: "cartella pronta" }).waitFor();
    assert.equal(git("rev-parse", "--is-inside-work-tree"), "true");

    // A folder that already is a repository is not asked about again.
    await page.getByRole("button", { name: "Prepara cartella" }).click();
    await status().filter({ hasText: "cartella pronta" }).waitFor();
    assert.equal(await confirm.count(), 0);
  });

  it("commits under the project's identity, refusing one git could not write", async () => {
    await page.getByLabel("Nome autore").fill("Ada <eve@example.org>");
    await page.getByLabel("E-mail autore").fill("ada@example.org");
    await page.getByRole("button", { name: "Salva identità" }).click();
    await status().filter({ hasText: "non possono contenere" }).waitFor();

    await page.getByLabel("Nome autore").fill("Ada Lovelace");
    await page.getByRole("button", { name: "Salva identità" }).click();
    await status().filter({ hasText: "identità salvata" }).waitFor();
    await page.getByRole("button", { name: "Commit" }).click();
    await status().filter({ hasText: "commit fatto" }).waitFor();
    assert.equal(
      git("log", "-1", "--format=%an <%ae> / %cn <%ce> / %s"),
      "Ada Lovelace <ada@example.org> / Ada Lovelace <ada@example.org> / Primo commit",
    );
  });
});
