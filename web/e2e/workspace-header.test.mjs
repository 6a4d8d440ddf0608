// The workspace header and the profile against the real local backend: the
// search finds a task by its number and a person of the account, never the
// user, online with their status while they have the application open; the
// team page lists who is online; the profile stores its edits.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { backendSettings, newPerson } from "./backend.mjs";

const ONE_PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

/** Stores a logo for the project, as its settings dialog does. */
async function giveProjectLogo(person, projectId) {
  const { url } = backendSettings();
  const path = `${projectId}/${randomUUID()}.png`;
  const upload = await fetch(`${url}/storage/v1/object/project-logos/${path}`, {
    method: "POST",
    headers: { ...person.rest.headers, "Content-Type": "image/png" },
    body: ONE_PIXEL_PNG,
  });
  assert.ok(upload.ok, await upload.text());
  const update = await fetch(`${url}/rest/v1/projects?id=eq.${projectId}`, {
    method: "PATCH",
    headers: person.rest.headers,
    body: JSON.stringify({ logo_path: path }),
  });
  assert.ok(update.ok, await update.text());
}

let server;
let browser;
let memberBrowser;
let page;
let owner;
let member;
let place;

before(async () => {
  owner = await newPerson("header-owner");
  member = await newPerson("header-member");
  const accountId = owner.account.id;
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  const projectId = await owner.rest.rpc("create_project", {
    project_name: "Cantiere Nord",
    project_description: null,
    p_expected_account_id: accountId,
  });
  const task = await owner.rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: { name: "Posa piastrelle", status: "backlog" },
  });
  const [row] = await owner.rest.select("tasks", `select=id,task_number&id=eq.${task.id ?? task}`);
  place = { accountId, projectId, task: row };
  const logoProjectId = await owner.rest.rpc("create_project", {
    project_name: "Orto Sud",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await giveProjectLogo(owner, logoProjectId);

  server = await startWebServer();
  browser = await startBrowser();
  page = await browser.context.newPage();
  await page.goto(server.url + "/login");
  await page.locator("#email").fill(owner.email);
  await page.locator("#password").fill(owner.password);
  await page.locator("form").getByRole("button", { name: "Accedi" }).click();
  await page.waitForURL((url) => url.pathname === "/dashboard", { timeout: 15_000 });
});

after(async () => {
  await memberBrowser?.close();
  await browser?.close();
  await server?.stop();
});

const searchField = () => page.getByRole("combobox", { name: "Cerca progetti, persone o task (#11)" });
const results = () => page.getByRole("listbox", { name: "Risultati della ricerca" });

describe("workspace header search", () => {
  it("finds a task by its number, shows only tasks, and opens it", async () => {
    await searchField().fill(`#${place.task.task_number}`);
    const option = results().getByRole("option", {
      name: `#${place.task.task_number} Posa piastrelle · Cantiere Nord`,
    });
    await option.waitFor();
    assert.equal(await results().getByRole("option").count(), 1);
    await option.click();
    await page.waitForURL(
      (url) => url.pathname === `/projects/${place.projectId}` && url.searchParams.get("task") === place.task.id,
    );
  });

  it("shows a project's uploaded logo in its line, and the icon for a project without one", async () => {
    await searchField().fill("Orto");
    const withLogo = results().getByRole("option", { name: "Orto Sud" }).locator('[data-testid="project-logo"]');
    await withLogo.waitFor();
    await page.waitForFunction((image) => image.complete && image.naturalWidth > 0, await withLogo.elementHandle());
    await searchField().fill("Cantiere");
    const plain = results().getByRole("option", { name: "Cantiere Nord" });
    await plain.locator("svg").waitFor();
    assert.equal(await plain.locator('[data-testid="project-logo"]').count(), 0);
    await page.keyboard.press("Escape");
  });

  it("keeps the result list inside a narrow window", async () => {
    await page.setViewportSize({ width: 520, height: 800 });
    // Below 600 px the workspace switches to its narrow layout, which can close an open list: wait for it first.
    await page.getByTestId("desktop-work-root").waitFor({ state: "detached" });
    await page.getByTestId("mobile-work-root").waitFor();
    try {
      await searchField().fill("Cantiere");
      await results().getByRole("option", { name: "Cantiere Nord" }).waitFor();
      const list = await page.getByTestId("search-results").boundingBox();
      assert.ok(list.x >= 8 && list.x + list.width <= 520 - 8, `the list spans ${list.x} to ${list.x + list.width}`);
      await page.keyboard.press("Escape");
    } finally {
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.getByTestId("desktop-work-root").waitFor({ state: "attached" });
    }
  });

  it("finds a person of the account by e-mail and leaves the user out", async () => {
    await searchField().fill("header-");
    await results()
      .getByRole("option", { name: `${member.email}, Offline` })
      .waitFor();
    assert.equal(
      await results()
        .getByRole("option", { name: new RegExp(owner.email) })
        .count(),
      0,
    );
    await results()
      .getByRole("option", { name: `${member.email}, Offline` })
      .click();
    await page.getByText("Questa persona non è online.").waitFor();
  });

  it("shows a person with the application open as online with their status, and opens their actions", async () => {
    await member.rest.rpc("switch_account", { p_account_id: place.accountId });
    memberBrowser = await startBrowser();
    await signInOnce(memberBrowser, server.url, member);
    const memberPage = await memberBrowser.context.newPage();
    await memberPage.goto(server.url + "/dashboard");
    // Opening the office seats the member in a room.
    await eventually(
      () => owner.rest.rpc("office_get_room_roster", { p_account_id: place.accountId }),
      (rows) => rows.some((row) => row.user_id === member.id && row.seat_id),
      "the member seated",
    );

    await searchField().fill("header-member");
    await results()
      .getByRole("option", { name: `${member.email}, Online` })
      .click();
    const actions = page.getByRole("dialog", { name: "Raggiungi o chiama" });
    await actions.waitFor();
    // The member sits in a room, so there is somewhere to walk to.
    assert.equal(await actions.getByRole("button", { name: "Raggiungi" }).isEnabled(), true);
    await actions.getByRole("button", { name: "Annulla" }).click();
    await actions.waitFor({ state: "detached" });

    // An invitation to the user's table reaches the member once; a second one finds it pending.
    const inviteToTable = async (answer) => {
      await searchField().fill("header-member");
      await results()
        .getByRole("option", { name: `${member.email}, Online` })
        .click();
      await actions.getByRole("button", { name: "Invita al mio tavolo" }).click();
      await page.getByText(answer).waitFor();
      await actions.waitFor({ state: "detached" });
    };
    await inviteToTable("Invito inviato");
    const [invitation] = await member.rest.select(
      "notifications",
      `select=type,title&recipient_user_id=eq.${member.id}&type=eq.office_invitation`,
    );
    assert.equal(invitation?.title, "Invito al tavolo");
    await inviteToTable("Hai già un invito attivo per questo collega");

    await memberPage.getByRole("button", { name: "Menu del profilo, Online" }).click();
    await memberPage.getByRole("menuitem", { name: "Non disturbare" }).click();
    await memberPage.getByRole("button", { name: "Menu del profilo, Non disturbare" }).waitFor();
    await searchField().fill("header-member");
    await results()
      .getByRole("option", { name: `${member.email}, Non disturbare` })
      .waitFor();
    await page.keyboard.press("Escape");
  });
});

describe("team page", () => {
  it("lists only the people online under the live filter, the agents under theirs", async () => {
    await page.goto(server.url + "/users");
    const grid = page.getByRole("region", { name: "Membri" });
    const memberCard = grid.locator(`[data-testid="member-card"][data-user-id="${member.id}"]`);
    const ownerCard = grid.locator(`[data-testid="member-card"][data-user-id="${owner.id}"]`);
    await memberCard.waitFor();
    await page.getByRole("button", { name: /^Online/ }).click();
    await memberCard.waitFor();
    await ownerCard.waitFor();
    await memberBrowser.close();
    memberBrowser = null;
    await memberCard.waitFor({ state: "detached" });
    await ownerCard.waitFor();
    await page.getByRole("button", { name: /^Agenti/ }).click();
    await grid.getByText("Tobbin").first().waitFor();
    assert.equal(await grid.locator('[data-testid="member-card"]').count(), 0);
  });
});

describe("profile", () => {
  it("stores the name, description and working hours", async () => {
    await page.getByRole("button", { name: "Menu del profilo" }).click();
    await page.getByRole("menuitem", { name: "Profilo" }).click();
    await page.waitForURL((url) => url.pathname === "/profile");
    await page.getByLabel("Nome completo").fill("Giulia Verdi");
    await page.getByLabel("Descrizione").fill("Coordino i cantieri");
    await page.getByLabel("Inizio").fill("08:30");
    await page.getByRole("button", { name: "Salva modifiche" }).click();
    await page.getByText("Profilo aggiornato").waitFor();
    const [profile] = await owner.rest.select("profiles", `select=full_name,description&id=eq.${owner.id}`);
    assert.deepEqual(profile, { full_name: "Giulia Verdi", description: "Coordino i cantieri" });
    const [hours] = await owner.rest.select("user_work_schedules", `select=start_time,end_time&user_id=eq.${owner.id}`);
    assert.deepEqual([hours.start_time.slice(0, 5), hours.end_time.slice(0, 5)], ["08:30", "18:00"]);
    assert.equal(await page.getByRole("button", { name: "Salva modifiche" }).isDisabled(), true);
  });

  it("refuses working hours that start and end together, storing nothing", async () => {
    await page.getByLabel("Fine").fill("08:30");
    await page.getByRole("button", { name: "Salva modifiche" }).click();
    await page.getByText("Inizio e fine devono essere diversi.").waitFor();
    const [hours] = await owner.rest.select("user_work_schedules", `select=end_time&user_id=eq.${owner.id}`);
    assert.equal(hours.end_time.slice(0, 5), "18:00");
  });
});
