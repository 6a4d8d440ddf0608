// A project's own settings in Chromium against the real backend: the shared
// settings and the personal git identity read back after a reload, a lesson
// written into the project memory and confirmed, and the person's autopilot,
// refused to a member who may not write tasks.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { joinProject, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

const ONE_PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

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
    project_name: "Officina",
    project_description: null,
    p_expected_account_id: alice.account.id,
  });
  await joinProject(alice, bob, projectId);
  await alice.rest.rpc("set_account_member_permissions", { p_user_id: bob.id, p_permissions: ["chat.write"] });
  browsers = await Promise.all([startBrowser(), startBrowser()]);
  await signInOnce(browsers[0], server.url, alice);
  await signInOnce(browsers[1], server.url, bob);
});

after(async () => {
  await Promise.all(browsers.map((browser) => browser.close()));
  await server?.stop();
});

async function openOverview(browser) {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/projects/${projectId}/overview`);
  await page.getByTestId("project-overview").waitFor();
  return page;
}

const autopilotRows = (person) =>
  person.rest.select("office_autonomy_rules", `select=enabled,rules&project_id=eq.${projectId}`);

async function openSettings(page) {
  await page.getByRole("button", { name: "Altro" }).click();
  await page.getByTestId("project-overflow-menu").getByRole("menuitem", { name: "Config", exact: true }).click();
  return page.getByTestId("project-settings-dialog");
}

describe("project settings", () => {
  it("keeps the git switches, the icon and the personal git identity across a reload", async () => {
    const page = await openOverview(browsers[0]);
    let dialog = await openSettings(page);
    await dialog.getByRole("switch", { name: "Abilita Git" }).check();
    await dialog.getByRole("switch", { name: "Release" }).check();
    await dialog.getByRole("switch", { name: "Gestisci anche il changelog" }).check();
    await dialog.getByRole("button", { name: "Razzo" }).click();
    await dialog.getByLabel("Utente git").fill("Alice Dev");
    await dialog.getByRole("button", { name: "Salva" }).click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Progetto aggiornato" }).waitFor();
    const [row] = await alice.rest.select(
      "projects",
      `select=git_enabled,release_enabled,changelog_enabled,icon&id=eq.${projectId}`,
    );
    assert.deepEqual(row, { git_enabled: true, release_enabled: true, changelog_enabled: true, icon: "rocket" });

    await page.reload();
    await page.getByTestId("project-overview").waitFor();
    dialog = await openSettings(page);
    assert.equal(await dialog.getByRole("switch", { name: "Gestisci anche il changelog" }).isChecked(), true);
    assert.equal(await dialog.getByRole("button", { name: "Razzo" }).getAttribute("aria-pressed"), "true");
    assert.equal(await dialog.getByLabel("Utente git").inputValue(), "Alice Dev");
    assert.equal(await dialog.getByRole("button", { name: "Salva" }).isDisabled(), true);
    await page.close();
  });

  it("uploads a logo that replaces the icon and shows after a reload, and drops it for an icon", async () => {
    const page = await openOverview(browsers[0]);
    let dialog = await openSettings(page);
    await dialog
      .locator('input[type="file"]')
      .setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: ONE_PIXEL_PNG });
    await dialog.getByRole("button", { name: "Salva" }).click();
    await page.locator("[data-sonner-toast]").filter({ hasText: "Progetto aggiornato" }).last().waitFor();
    const logoPath = async () =>
      (await alice.rest.select("projects", `select=logo_path&id=eq.${projectId}`))[0].logo_path;
    assert.match(await logoPath(), new RegExp(`^${projectId}/[0-9a-f-]{36}\\.png$`));

    await page.reload();
    await page.getByTestId("project-overview").waitFor();
    dialog = await openSettings(page);
    const logo = dialog.getByRole("img", { name: "Logo del progetto" });
    await logo.waitFor();
    await eventually(
      () => logo.evaluate((image) => image.complete && image.naturalWidth),
      (width) => width === 1,
      "the stored logo is shown",
    );
    await dialog.getByRole("button", { name: "Globo" }).click();
    await dialog.getByRole("button", { name: "Salva" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await logoPath(), null);
    await page.close();
  });
});

describe("project memory", () => {
  it("saves a new lesson as proposed and confirms it", async () => {
    const page = await openOverview(browsers[0]);
    const memory = page.getByTestId("project-memory");
    await memory.getByRole("button", { name: "Apri memoria" }).click();
    await memory.getByText("Nessuna conoscenza in questa sezione.").waitFor();
    await memory.getByRole("button", { name: "Aggiungi conoscenza" }).click();
    const editor = page.getByTestId("lesson-editor");
    await editor.getByLabel("Titolo *").fill("Migrazioni su una copia");
    await editor.getByLabel("Quando applicarla *").fill("Prima di ogni rilascio con migrazioni");
    await editor
      .getByLabel("Lezione o passi della procedura *")
      .fill("Provare ogni migrazione su una copia del database.");
    await editor.getByLabel("Argomenti separati da virgole *").fill(" database, ,migrazioni ");
    await editor.getByRole("button", { name: "Salva" }).click();
    // Evidence is required: the dialog names it and stays open.
    await editor.getByRole("alert").getByText("Le evidenze devono avere da 1 a 4000 caratteri.").waitFor();
    await editor.getByLabel("Evidenze e provenienza *").fill("Il rilascio 1.2 si è fermato su una migrazione.");
    await editor.getByRole("button", { name: "Salva" }).click();
    await editor.waitFor({ state: "detached" });

    await memory.getByRole("tab", { name: "Proposte" }).click();
    const card = memory.getByTestId("lesson-card").filter({ hasText: "Migrazioni su una copia" });
    await card.getByRole("button", { name: "Conferma" }).click();
    await memory.getByRole("tab", { name: "Confermate" }).click();
    await card.waitFor();
    const [lesson] = await alice.rest.select(
      "project_lessons",
      `select=status,content,tags,evidence&project_id=eq.${projectId}`,
    );
    assert.deepEqual(lesson, {
      status: "confirmed",
      content: "Provare ogni migrazione su una copia del database.",
      tags: ["database", "migrazioni"],
      evidence: "Il rilascio 1.2 si è fermato su una migrazione.",
    });
    await page.close();
  });

  it("makes a confirmed procedure a project skill once, and shows the results of the last 90 days", async () => {
    const page = await openOverview(browsers[0]);
    const memory = page.getByTestId("project-memory");
    await memory.getByRole("button", { name: "Apri memoria" }).click();
    const card = memory.getByTestId("lesson-card").filter({ hasText: "Migrazioni su una copia" });
    assert.equal(await card.getByRole("button", { name: "Crea skill di progetto" }).count(), 0);
    await card.getByRole("button", { name: "Modifica" }).click();
    const editor = page.getByTestId("lesson-editor");
    await editor.getByRole("radio", { name: "Procedura" }).check();
    await editor.getByRole("button", { name: "Salva" }).click();
    await editor.waitFor({ state: "detached" });

    await card.getByRole("button", { name: "Crea skill di progetto" }).click();
    await card.getByText("Skill creata.").waitFor();
    assert.equal(await card.getByRole("button", { name: "Crea skill di progetto" }).count(), 0);
    const [{ skill_id: skillId }] = await alice.rest.select(
      "project_lessons",
      `select=skill_id&project_id=eq.${projectId}`,
    );
    const skills = await alice.rest.select("skills", `select=name,project_id&id=eq.${skillId}`);
    assert.deepEqual(skills, [{ name: "Migrazioni su una copia", project_id: projectId }]);

    const results = memory.getByTestId("learning-results");
    await results.getByText("Risultati degli ultimi 90 giorni").click();
    await results.getByText("Non ci sono ancora esecuzioni registrate.").waitFor();
    await results.getByText("0 / 0").waitFor();
    await page.close();
  });
});

describe("autopilot", () => {
  it("is turned on and configured by a member who writes tasks", async () => {
    const page = await openOverview(browsers[0]);
    const bar = page.getByTestId("autopilot-bar");
    const toggle = bar.getByRole("switch", { name: "Autopilot" });
    await toggle.click();
    await bar.getByText("ON").waitFor();
    await eventually(
      () => autopilotRows(alice),
      (rows) => rows[0]?.enabled === true,
      "the switch is stored",
    );

    await page.getByRole("button", { name: "Altro" }).click();
    await page.getByTestId("project-overflow-menu").getByRole("menuitem", { name: "Configura Autopilot" }).click();
    const dialog = page.getByTestId("autopilot-settings-dialog");
    await dialog.getByRole("button", { name: "Porta avanti il progetto" }).click();
    await dialog.getByRole("button", { name: "Salva Autopilot" }).click();
    await dialog.getByRole("alert").filter({ hasText: "Scegli un agente tester" }).waitFor();

    await dialog.getByRole("button", { name: "Consigliami" }).click();
    await dialog.getByRole("button", { name: "Salva Autopilot" }).click();
    await dialog.waitFor({ state: "detached" });
    const [row] = await autopilotRows(alice);
    assert.equal(row.enabled, true);
    assert.deepEqual(new Set(Object.values(row.rules)), new Set(["observe"]));
    await page.close();
  });

  it("is refused to a member who may not write tasks, and stays off", async () => {
    const page = await openOverview(browsers[1]);
    const bar = page.getByTestId("autopilot-bar");
    const toggle = bar.getByRole("switch", { name: "Autopilot" });
    await toggle.click();
    await bar.getByRole("alert").filter({ hasText: "Non hai il permesso di usare Autopilot" }).waitFor();
    assert.equal(await toggle.isChecked(), false);
    assert.deepEqual(await autopilotRows(bob), []);
    await page.close();
  });
});
