// Feedback and problem reports in Chromium against the real backend: the
// button at the bottom left opens the dialog, a report goes to the backend
// and shows among the user's own, and a blank title cannot be sent.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let ada;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  ada = await newPerson("feedback");
  await signInOnce(browser, server.url, ada);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("feedback and problem reports", () => {
  it("sends a bug report and lists it among the user's own; blanks cannot be sent", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/dashboard`);
    await page.getByRole("button", { name: "Feedback e bug" }).click();
    const dialog = page.getByRole("dialog", { name: "Feedback e bug" });
    await dialog.getByText("Nessuna segnalazione.").waitFor();
    await dialog.getByText("Le tue segnalazioni").waitFor();

    const send = dialog.getByRole("button", { name: "Invia segnalazione" });
    await dialog.getByLabel("Titolo").fill("   ");
    await dialog.getByLabel("Descrizione").fill("Qualcosa");
    assert.ok(await send.isDisabled(), "a title of blanks is not sent");

    await dialog.getByLabel("Tipo").click();
    await page.getByRole("option", { name: "Bug" }).click();
    await dialog.getByLabel("Titolo").fill("  Il salvataggio si blocca ");
    await dialog.getByLabel("Descrizione").fill("Premo Salva e non succede nulla.");
    await send.click();
    await page.getByText("Segnalazione inviata. Grazie!").waitFor();
    const report = dialog.getByTestId("feedback-report");
    await report.getByText("Il salvataggio si blocca", { exact: true }).waitFor();
    await report.getByText("Bug", { exact: true }).waitFor();
    assert.equal(await dialog.getByLabel("Titolo").inputValue(), "", "the form is emptied");

    const [stored] = await eventually(
      () => ada.rest.select("user_feedback", "select=kind,title,description,account_id"),
      (rows) => rows.length === 1,
      "the stored report",
    );
    assert.deepEqual(stored, {
      kind: "bug",
      title: "Il salvataggio si blocca",
      description: "Premo Salva e non succede nulla.",
      account_id: ada.account.id,
    });
    await page.close();
  });
});
