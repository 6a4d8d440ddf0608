// A project's AI chats beside its page, in Chromium against the real
// backend: the general chat made on first open (its composer closed in a
// browser tab, where agents do not run), and a topic chat opened, renamed
// and deleted.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let ada;
let projectId;

before(async () => {
  server = await startWebServer();
  ada = await newPerson("ada");
  projectId = await ada.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: ada.account.id,
  });
  browser = await startBrowser();
  await signInOnce(browser, server.url, ada);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openAssistant() {
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/projects/${projectId}`);
  const panel = page.getByRole("region", { name: "Chat AI di Sito" });
  // The project's own view opens with the assistant beside it once the
  // panel is on offer; the button opens it otherwise.
  const button = page.getByRole("button", { name: "Chiedi all’AI" });
  await button.waitFor();
  if (!(await panel.isVisible())) await button.click();
  await panel.waitFor();
  return { page, panel };
}

describe("project AI chats", () => {
  it("opens the general chat, where a browser tab cannot run agents", async () => {
    const { page, panel } = await openAssistant();
    // The project had no chat: the first open made its general one.
    await panel.getByRole("button", { name: "General", pressed: true }).waitFor();
    const desktopOnly =
      "Gli agenti sono disponibili in Plinthwick Office sul desktop. Avvia l’app per parlare con i modelli.";
    // The empty chat and the composer both say where agents run.
    await panel.getByText(desktopOnly).waitFor();
    const composer = panel.getByLabel("Messaggio all’agente");
    assert.ok(await composer.isDisabled());
    assert.equal(await composer.getAttribute("placeholder"), desktopOnly);
    await page.close();
  });

  it("opens a topic chat, renames it and deletes it", async () => {
    const { page, panel } = await openAssistant();
    await panel.getByRole("button", { name: "Nuova chat" }).click();
    await page.getByRole("menuitem", { name: "Design" }).click();
    await panel.getByRole("button", { name: "Design", pressed: true }).waitFor();

    await panel.getByRole("button", { name: "Rinomina chat" }).click();
    const dialog = page.getByRole("dialog", { name: "Rinomina chat" });
    await dialog.getByLabel("Titolo").fill("   ");
    await dialog.getByRole("button", { name: "Salva" }).click();
    await dialog.getByText("Il titolo deve avere tra 1 e 200 caratteri.").waitFor();
    await dialog.getByLabel("Titolo").fill("Colori e caratteri");
    await dialog.getByRole("button", { name: "Salva" }).click();
    await panel.getByRole("button", { name: "Colori e caratteri", pressed: true }).waitFor();
    const titles = async () =>
      (await ada.rest.select("ai_chats", `select=title&project_id=eq.${projectId}&order=title`)).map(
        (row) => row.title,
      );
    assert.deepEqual(await titles(), ["Colori e caratteri", "General"]);

    await panel.getByRole("button", { name: "Elimina chat" }).click();
    await page.getByRole("dialog", { name: "Elimina chat" }).getByRole("button", { name: "Elimina chat" }).click();
    await page.getByText("Chat eliminata").waitFor();
    await panel.getByRole("button", { name: "General", pressed: true }).waitFor();
    assert.deepEqual(await titles(), ["General"]);
    await page.close();
  });
});
