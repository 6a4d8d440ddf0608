// The profile's runner grants and personal skills in Chromium against the
// real backend: a member is allowed onto the user's computers and taken off
// again; a personal skill gets its identifier and starting instructions.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let bob;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("alice");
  bob = await newPerson("bob");
  const invite = await alice.rest.rpc("create_account_invite", {
    p_email: bob.email,
    p_role: "member",
    p_permissions: ["task.write"],
  });
  await bob.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("profile sections", () => {
  it("grants and revokes a member's runs on the user's computers", async () => {
    const grants = () => alice.rest.select("desktop_run_grants", `select=grantee_id&owner_id=eq.${alice.id}`);
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/profile/runners`);
    const toggle = page.getByRole("switch", { name: `${bob.email} può eseguire task sui tuoi computer` });
    await toggle.check();
    await eventually(grants, (rows) => rows.length === 1 && rows[0].grantee_id === bob.id, "bob's grant");
    await page.reload();
    assert.equal(await toggle.isChecked(), true, "read back after a reload");
    await toggle.uncheck();
    await eventually(grants, (rows) => rows.length === 0, "no grant left");
    await page.close();
  });

  it("creates a personal skill with its identifier and default instructions, then refuses its twin", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/profile/skills`);
    await page.getByText("Non hai ancora skill personali.").waitFor();
    await page.getByRole("button", { name: "Nuova skill" }).click();
    await page.locator("#skill-name").fill("Ça va?");
    await page.getByText("ca-va").waitFor();
    await page.getByRole("button", { name: "Crea" }).click();
    await page.getByText("Skill personale creata").waitFor();
    const [skill] = await alice.rest.select("skills", `select=slug,body,origin,account_id&user_id=eq.${alice.id}`);
    assert.deepEqual(skill, {
      slug: "ca-va",
      body: "---\nname: ca-va\ndescription: Ça va?\n---\n\n# Ça va?\n",
      origin: "user",
      account_id: null,
    });

    await page.getByRole("button", { name: "Nuova skill" }).click();
    await page.locator("#skill-name").fill("Ca va");
    await page.getByRole("button", { name: "Crea" }).click();
    await page.getByText("Esiste già una skill personale con questo identificativo.").waitFor();
    // cancelling the new one goes back to the stored skill
    await page.getByRole("button", { name: "Annulla" }).click();
    await eventually(
      () => page.locator("#skill-name").inputValue(),
      (value) => value === "Ça va?",
      "the stored skill",
    );
    await page.close();
  });
});
