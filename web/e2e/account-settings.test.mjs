// The account settings in Chromium against the real backend: a backup
// exported from one account and imported into another, a broken file refused
// with nothing written, a setting saved and read back, and the page closed to
// a member without the right to change the account.
import assert from "node:assert/strict";
import { readFile, writeFile, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

const ROWS = [
  {
    external_id: "a",
    name: "Scavo",
    start_date: "2026-01-05",
    end_date: "2026-01-06",
    status: "backlog",
    progress: 0,
    color: "#26314e",
  },
  {
    external_id: "b",
    name: "Fondamenta",
    description: "Getto del cemento",
    start_date: "2026-01-07",
    end_date: "2026-01-09",
    status: "backlog",
    progress: 10,
    color: "#5a71a0",
    dependency_external_ids: ["a"],
  },
];

let server;
let owner;
let other;
let member;
let ownerBrowser;
let otherBrowser;
let memberBrowser;
let folder;

before(async () => {
  folder = await mkdtemp(path.join(tmpdir(), "plinthwick-backup-"));
  server = await startWebServer();
  [owner, other, member] = await Promise.all([
    newPerson("backup-owner"),
    newPerson("backup-other"),
    newPerson("backup-member"),
  ]);
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  await owner.rest.rpc("import_project_csv", {
    project_name: "Cantiere Est",
    p_rows: ROWS,
    p_expected_account_id: owner.account.id,
  });
  await owner.rest.rpc("import_project_csv", {
    project_name: "Vuoto",
    p_rows: [],
    p_expected_account_id: owner.account.id,
  });
  [ownerBrowser, otherBrowser, memberBrowser] = await Promise.all([startBrowser(), startBrowser(), startBrowser()]);
  await signInOnce(ownerBrowser, server.url, owner);
  await signInOnce(otherBrowser, server.url, other);
  await signInOnce(memberBrowser, server.url, member);
});

after(async () => {
  await Promise.all([ownerBrowser?.close(), otherBrowser?.close(), memberBrowser?.close()]);
  await server?.stop();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const projectsOf = (person) =>
  person.rest.select("projects", `select=id,name,description&account_id=eq.${person.account.id}&order=name`);
const tasksOf = async (person, projectId) =>
  (await person.rest.select("tasks", `select=name,description&project_id=eq.${projectId}&order=name`)).map(
    (task) => `${task.name}:${task.description ?? ""}`,
  );

async function openBackup(browser) {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/account/settings/backup`);
  await page.getByRole("heading", { name: "Backup dei progetti" }).waitFor();
  return page;
}

async function exportedFile() {
  const page = await openBackup(ownerBrowser);
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("button", { name: "Esporta tutti i progetti" }).click(),
  ]);
  await page.getByText("2 progetti esportati").waitFor();
  const target = path.join(folder, download.suggestedFilename());
  await download.saveAs(target);
  await page.close();
  return target;
}

describe("account backup", () => {
  it("exports every project of one account and imports them into another", async () => {
    const file = await exportedFile();
    assert.match(path.basename(file), /^plinthwick-Studio_backup-owner-\d{4}-\d{2}-\d{2}\.json$/);
    const backup = JSON.parse(await readFile(file, "utf8"));
    assert.equal(backup.plinthwick_account_export_version, "1");
    assert.deepEqual(backup.projects.map((project) => [project.name, project.rows.length]).sort(), [
      ["Cantiere Est", 2],
      ["Vuoto", 0],
    ]);

    const page = await openBackup(otherBrowser);
    await page.getByLabel("Scegli o trascina qui un file di backup (.json)").setInputFiles(file);
    const preview = page.getByTestId("backup-preview");
    await preview.getByText("2 progetti nel file").waitFor();
    await page.getByRole("button", { name: "Importa i progetti" }).click();
    // The import is one transaction over both projects; on a busy machine it
    // can take longer than a click's usual wait. A refusal shows an error
    // toast instead of leaving for the dashboard: its text is the failure.
    const refusal = page.locator('[data-sonner-toast][data-type="error"]').first();
    const failure = await Promise.race([
      page.waitForURL((url) => url.pathname === "/dashboard", { timeout: 60_000 }).then(() => null),
      refusal.waitFor({ timeout: 60_000 }).then(() => refusal.innerText()),
    ]).catch(async (error) => {
      const importing = (await page.getByText("Importazione di 2 progetti…").count()) > 0;
      throw new Error(`${error.message}\nstill importing: ${importing}; page at ${page.url()}`);
    });
    assert.equal(failure, null, `the import was refused: ${failure}`);
    await page.getByText("2 progetti importati").waitFor();

    const imported = await projectsOf(other);
    assert.deepEqual(
      imported.map((project) => project.name),
      ["Cantiere Est", "Vuoto"],
    );
    const source = (await projectsOf(owner)).find((project) => project.name === "Cantiere Est");
    assert.deepEqual(await tasksOf(other, imported[0].id), await tasksOf(owner, source.id));
    const [fondamenta] = await other.rest.select(
      "tasks",
      `select=id,task_dependencies!task_dependencies_task_id_fkey(depends_on_task_id)&project_id=eq.${imported[0].id}&name=eq.Fondamenta`,
    );
    assert.equal(fondamenta.task_dependencies.length, 1, "the dependency came along");
    await page.close();
  });

  it("refuses a broken file, or one whose rows the import would refuse, writing nothing", async () => {
    const before = (await projectsOf(other)).length;
    const page = await openBackup(otherBrowser);
    const chooser = page.getByLabel("Scegli o trascina qui un file di backup (.json)");

    const wrongVersion = path.join(folder, "wrong-version.json");
    await writeFile(
      wrongVersion,
      JSON.stringify({ plinthwick_account_export_version: 1, exported_at: "x", account_name: "x", projects: [] }),
    );
    await chooser.setInputFiles(wrongVersion);
    await page.getByText("Versione export account non supportata").waitFor();
    assert.equal(await page.getByTestId("backup-preview").count(), 0);

    const badRows = path.join(folder, "bad-rows.json");
    const doubled = [ROWS[0], { ...ROWS[1], external_id: "a" }];
    await writeFile(
      badRows,
      JSON.stringify({
        plinthwick_account_export_version: "1",
        exported_at: "2026-03-04T10:00:00.000Z",
        account_id: "x",
        account_name: "Altro",
        projects: [
          { name: "Sano", description: null, rows: [] },
          { name: "Doppio", description: null, rows: doubled },
          { name: "sano", description: null, rows: [] },
        ],
      }),
    );
    await chooser.setInputFiles(badRows);
    const problems = page.getByTestId("backup-preview").getByRole("alert");
    await problems.getByText("Doppio: Nel CSV lo stesso ID esterno compare in più righe").waitFor();
    await problems.getByText("sano: Nome progetto duplicato nel file").waitFor();
    assert.equal(await page.getByRole("button", { name: "Importa i progetti" }).isDisabled(), true);
    assert.equal((await projectsOf(other)).length, before, "the check wrote no project");
    await page.close();
  });
});

describe("account settings", () => {
  it("saves a tag and the leaderboard switch, and reads them back", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/account/settings`);
    await page.waitForURL((url) => url.pathname === "/account/settings/columns");
    await page
      .getByRole("navigation", { name: "Sezioni delle impostazioni account" })
      .getByRole("link", { name: /^Tag/ })
      .click();
    await page.getByRole("button", { name: "Nuovo tag" }).click();
    await page.getByLabel("Nome").fill("  Urgente   subito ");
    await page.getByRole("button", { name: "#C05A4E" }).click();
    await page.getByRole("button", { name: "Crea" }).click();
    await page.getByText("Tag creato").waitFor();
    const tags = await owner.rest.select("tags", `select=name,color&account_id=eq.${owner.account.id}`);
    assert.deepEqual(tags, [{ name: "Urgente subito", color: "#c05a4e" }]);

    await page.getByRole("button", { name: "Nuovo tag" }).click();
    await page.getByLabel("Nome").fill("urgente SUBITO");
    await page.getByRole("button", { name: "Crea" }).click();
    await page.getByText("Esiste già un tag con questo nome.").waitFor();

    await page.goto(`${server.url}/account/settings/games`);
    const leaderboard = page.getByRole("switch", { name: "Mostra la classifica" });
    const was = await leaderboard.isChecked();
    await leaderboard.click();
    await page.getByText("Impostazione dei giochi salvata").waitFor();
    await eventually(
      async () =>
        (await owner.rest.select("accounts", `select=games_leaderboard_visible&id=eq.${owner.account.id}`))[0],
      (row) => row?.games_leaderboard_visible === !was,
      "the leaderboard setting is stored",
    );
    await page.reload();
    await page.getByRole("switch", { name: "Mostra la classifica" }).waitFor();
    assert.equal(await page.getByRole("switch", { name: "Mostra la classifica" }).isChecked(), !was);
    await page.close();
  });

  it("installs the default skills once and stores a new account skill", async () => {
    const page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/account/settings/skills`);
    await page.getByRole("button", { name: "Installa le skill predefinite" }).click();
    await page.getByText("6 skill predefinite aggiunte").waitFor();
    assert.equal(await page.getByRole("button", { name: "Installa le skill predefinite" }).count(), 0);

    await page.getByRole("button", { name: "Nuova skill" }).click();
    await page.getByLabel("Nome").fill("Revisione cantiere");
    await page.getByText("revisione-cantiere").waitFor();
    await page.getByRole("button", { name: "Crea" }).click();
    await page.getByText("Skill creata").waitFor();
    const skills = await owner.rest.select(
      "skills",
      `select=slug,origin,body&account_id=eq.${owner.account.id}&project_id=is.null&order=slug`,
    );
    assert.equal(skills.length, 7);
    const made = skills.find((skill) => skill.slug === "revisione-cantiere");
    assert.deepEqual(made, {
      slug: "revisione-cantiere",
      origin: "account",
      body: "---\nname: revisione-cantiere\ndescription: Revisione cantiere\n---\n\n# Revisione cantiere\n",
    });
    await page.close();
  });

  it("sends a member without the right to change the account to the dashboard", async () => {
    const page = await memberBrowser.context.newPage();
    await page.goto(`${server.url}/account/settings/tags`);
    await page.waitForURL((url) => url.pathname === "/dashboard");
    await page.getByTestId("account-switcher").click();
    await page.getByRole("menuitem", { name: "Nuovo account" }).or(page.getByText("I tuoi account")).first().waitFor();
    assert.equal(await page.getByRole("menuitem", { name: "Impostazioni account" }).count(), 0);
    await page.close();
  });

  it("opens the settings to a member given the right beyond the role, who still may not create projects", async () => {
    await owner.rest.rpc("set_account_member_permissions", {
      p_user_id: member.id,
      p_permissions: ["task.write", "chat.write", "account.write"],
    });
    const page = await memberBrowser.context.newPage();
    await page.goto(`${server.url}/account/settings/tags`);
    await page.getByRole("heading", { name: "Tag", exact: true }).waitFor();
    assert.equal(new URL(page.url()).pathname, "/account/settings/tags");
    assert.equal(await page.getByRole("button", { name: "Nuovo progetto" }).count(), 0);
    await page.getByTestId("account-switcher").click();
    await page.getByRole("menuitem", { name: "Impostazioni account" }).waitFor();
    await page.close();
  });
});

describe("invite link", () => {
  let page;
  const origin = () => new URL(server.url).origin;
  const openInvites = async () => {
    page = await ownerBrowser.context.newPage();
    await page.goto(`${server.url}/users`);
    await page.getByRole("button", { name: /^Inviti \(/ }).click();
    return page.getByRole("dialog", { name: "Inviti in attesa" });
  };
  let token;

  before(async () => {
    const invite = await owner.rest.rpc("create_account_invite", {
      p_email: `pending-${Date.now().toString(36)}@example.test`,
      p_role: "member",
    });
    token = (Array.isArray(invite) ? invite[0] : invite).token;
  });

  it("puts the invitation's address on the clipboard", async () => {
    await ownerBrowser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: origin() });
    const dialog = await openInvites();
    await dialog.getByRole("button", { name: "Copia link dell’invito" }).click();
    await page.getByText("Link dell’invito copiato").waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, `${origin()}/accept-invite?token=${encodeURIComponent(token)}`);
    await page.close();
  });

  it("shows the address to copy by hand when the clipboard is refused", async () => {
    const dialog = await openInvites();
    await page.evaluate(() => {
      navigator.clipboard.writeText = () =>
        Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
    });
    await dialog.getByRole("button", { name: "Copia link dell’invito" }).click();
    await page.getByText("Impossibile copiare il link").waitFor();
    const field = dialog.getByLabel("Copia il link a mano:");
    assert.equal(await field.inputValue(), `${origin()}/accept-invite?token=${encodeURIComponent(token)}`);
    await page.close();
  });
});
