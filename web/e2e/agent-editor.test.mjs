// The agent editor in Chromium against the real backend: an agent is created
// with a cropped photo, a skill and a quality review, shown with its photo,
// then edited (a preset profile, later a built-in avatar).
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { choosePhoto, pngSize, publicObject, solidPng } from "./avatarPhotos.mjs";
import { backendSettings, newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("alice");
  const created = await fetch(`${backendSettings().url}/rest/v1/skills`, {
    method: "POST",
    headers: alice.rest.headers,
    body: JSON.stringify({
      account_id: alice.account.id,
      created_by: alice.id,
      slug: "revisione",
      name: "Revisione",
      body: "# Revisione\n",
      origin: "account",
    }),
  });
  assert.ok(created.ok, await created.text());
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const agentNamed = async (name) => {
  const rows = await alice.rest.select(
    "agents",
    `select=id,avatar,description,provider,model,capability_profile,quality_review_max_corrections,agent_skills(skill_id)&account_id=eq.${alice.account.id}&name=eq.${name}`,
  );
  return rows[0] ?? null;
};

describe("agent editor", () => {
  it("creates an agent with a photo, shows it, and edits it", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/users`);
    await page.getByRole("button", { name: "Nuovo agente" }).click();
    const editor = page.getByRole("dialog", { name: "Nuovo agente" });
    await editor.locator("#agent-name").fill("Revisore");
    await editor.locator("#agent-description").fill("Rivede il codice");
    await choosePhoto(page, "#agent-avatar-photo", {
      name: "volto.png",
      mimeType: "image/png",
      buffer: solidPng(160, 120, [30, 160, 90]),
    });
    await editor.getByTestId("agent-avatar-label").getByText("Foto caricata").waitFor();
    await editor.locator("#agent-provider").fill("codex");
    await editor.locator("#agent-model").fill("gpt-5");
    await editor.getByRole("button", { name: "Revisione" }).click();
    await editor.getByLabel("Controllo qualità").check();
    await editor.getByRole("button", { name: "Salva" }).click();
    await page.getByText("Agente creato").waitFor();

    const created = await eventually(() => agentNamed("Revisore"), Boolean, "the new agent");
    const photo = new RegExp(
      `^upload:${alice.account.id}/${alice.id}/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.png$`,
    );
    assert.match(created.avatar, photo);
    assert.deepEqual(
      [created.description, created.provider, created.model, created.quality_review_max_corrections],
      ["Rivede il codice", "codex", "gpt-5", 1],
    );
    assert.equal(created.agent_skills.length, 1);
    const stored = await publicObject("agent-avatars", created.avatar.slice("upload:".length));
    assert.deepEqual(pngSize(stored), { width: 120, height: 120 });

    const card = page.locator(`[data-testid="agent-card"][data-agent-id="${created.id}"]`);
    const shown = card.locator(`img[src*="/agent-avatars/${created.avatar.slice("upload:".length)}"]`);
    await eventually(
      () => shown.evaluate((image) => image.naturalWidth),
      (width) => width === 120,
      "the photo on the card",
    );
    await card.getByText("Revisione").waitFor();

    await card.hover();
    await card.getByRole("button", { name: "Modifica Revisore" }).click();
    const edit = page.getByRole("dialog", { name: "Modifica agente" });
    await edit.locator("#agent-description").fill("Rivede il codice con cura");
    await edit.getByRole("combobox", { name: "Preset" }).click();
    await page.getByRole("option", { name: "Creative" }).click();
    await edit.getByRole("button", { name: "Salva" }).click();
    await page.getByText("Agente aggiornato").waitFor();
    const edited = await agentNamed("Revisore");
    assert.equal(edited.description, "Rivede il codice con cura");
    assert.equal(edited.capability_profile.innovation, 90);
    assert.equal(edited.avatar, created.avatar, "the photo stays");

    await card.hover();
    await card.getByRole("button", { name: "Modifica Revisore" }).click();
    await page.getByRole("dialog", { name: "Modifica agente" }).getByRole("radio", { name: "Volpe" }).click();
    await page.getByRole("dialog", { name: "Modifica agente" }).getByRole("button", { name: "Salva" }).click();
    await eventually(
      () => agentNamed("Revisore"),
      (row) => row.avatar === "fox",
      "the built-in avatar",
    );
    await card.getByRole("img", { name: "Avatar di Revisore" }).getByText("🦊").waitFor();
    await page.close();
  });
});
