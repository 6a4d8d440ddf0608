// The agent's card on the live floor against the real backend in Chromium: a
// team's agent that the user's computer can run sits in the team's room;
// clicking it opens the room chat with that agent as its one recipient, which
// in a browser, where agents are not asked, refuses a message with nobody
// connected and keeps the draft; Escape closes the card.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson, roomWithTeamAgent } from "./backend.mjs";

let server;
let browser;
let owner;
let agent;
let roomId;
let page;

before(async () => {
  owner = await newPerson("agent-card");
  const placed = await roomWithTeamAgent(owner, {
    agentName: "Robo",
    teamName: "Cantiere",
    roomName: "Laboratorio",
    deviceId: "agent-card-e2e",
  });
  agent = placed.agent;
  roomId = placed.room.id;
  server = await startWebServer();
  browser = await startBrowser();
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), owner.id);
  await page.goto(`${server.url}/dashboard?officeRoom=${roomId}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the agent's card", () => {
  it("opens the room chat with the agent, refuses a message nobody receives, and closes on Escape", async () => {
    const hit = page.locator(`[data-testid="office-agent-hit"][data-person-id="${agent.id}"]`);
    await hit.waitFor({ timeout: 20_000 });
    await hit.click();
    const card = page.getByRole("dialog", { name: "Chat con Robo" });
    await card.waitFor({ timeout: 10_000 });
    await card.getByText("Messaggi visibili a tutta la stanza", { exact: false }).waitFor();
    const composer = card.getByPlaceholder("Scrivi a Robo…");
    await composer.fill("Ciao Robo");
    await composer.press("Enter");
    await card.getByText("Nessun partecipante connesso nella stanza.").waitFor({ timeout: 10_000 });
    assert.equal(await composer.inputValue(), "Ciao Robo", "the draft stays");
    await page.keyboard.press("Escape");
    await card.waitFor({ state: "detached", timeout: 5_000 });
  });
});
