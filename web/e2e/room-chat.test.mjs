// The room chat against the real backend in Chromium: two people of one
// account sit in the same room, pair over the presence channel, and talk
// through browser data channels; messages, unread marks, bubbles and
// reactions reach the other; someone who left the room no longer hears it.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

// Host candidates in the clear: two browsers on one machine cannot resolve each other's mDNS names.
const BROWSER_ARGS = [
  "--use-angle=swiftshader",
  "--enable-unsafe-swiftshader",
  "--ignore-gpu-blocklist",
  "--disable-features=WebRtcHideLocalIpsWithMdns",
];

let server;
let browsers = [];
let ownerPage;
let memberPage;
let owner;
let member;

async function openOffice(person) {
  const browser = await startBrowser(BROWSER_ARGS);
  browsers.push(browser);
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  if (process.env.E2E_DEBUG) page.on("console", (message) => console.log(person.email, message.text()));
  await page.goto(`${server.url}/dashboard`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

const avatar = (page, userId) => page.locator(`[data-testid="office-avatar"][data-person-id="${userId}"]`);
const roomOf = (page, userId) =>
  avatar(page, userId)
    .getAttribute("data-room-id", { timeout: 1000 })
    .catch(() => null);
const chatBar = (page) => page.getByRole("toolbar", { name: "Chat e chiamata della stanza" });
const panel = (page) => page.getByTestId("room-chat-panel");

async function openChat(page) {
  await chatBar(page).getByRole("button", { name: "Chat" }).click();
  await panel(page).waitFor();
}

before(async () => {
  owner = await newPerson("chat-owner");
  member = await newPerson("chat-member");
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  server = await startWebServer();
  ownerPage = await openOffice(owner);
  memberPage = await openOffice(member);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await server?.stop();
});

describe("the room chat", () => {
  it("carries messages, unread marks, bubbles and reactions between two people in a room", async () => {
    for (const page of [ownerPage, memberPage])
      for (const person of [owner, member])
        await eventually(
          () => roomOf(page, person.id),
          (room) => !!room,
          `${person.email} in a room`,
        );
    assert.equal(await roomOf(ownerPage, member.id), await roomOf(ownerPage, owner.id), "both in one room");

    await openChat(ownerPage);
    await panel(ownerPage).getByText("1 partecipante connesso").waitFor({ timeout: 20_000 });
    await panel(ownerPage).getByText("La conversazione inizia qui").waitFor();
    const composer = panel(ownerPage).getByPlaceholder("Scrivi nella stanza…");
    await composer.fill("Ciao a **tutti**");
    await composer.press("Enter");
    assert.equal(await composer.inputValue(), "", "the draft clears once sent");

    // The other sees the unread mark and the bubble over the sender before opening the chat.
    await chatBar(memberPage).getByLabel("1 messaggi non letti").waitFor({ timeout: 10_000 });
    await memberPage
      .locator(`[data-testid="room-chat-bubble"][data-person-id="${owner.id}"]`)
      .getByText("Ciao a tutti")
      .waitFor();
    await openChat(memberPage);
    const received = panel(memberPage).getByTestId("room-chat-message");
    await received.getByText("Ciao a tutti").waitFor();
    assert.equal(await received.locator("strong").textContent(), "tutti", "markdown bold is kept");
    assert.equal(await chatBar(memberPage).getByTestId("room-chat-unread").count(), 0, "read once shown");

    await panel(memberPage)
      .getByRole("group", { name: "Reazioni rapide" })
      .getByRole("button", { name: "Saluto" })
      .click();
    await panel(ownerPage).getByTestId("room-chat-message").getByText("👋").waitFor({ timeout: 10_000 });
    await ownerPage
      .locator(`[data-testid="room-chat-bubble"][data-person-id="${member.id}"]`)
      .getByText("👋")
      .waitFor();
  });

  it("keeps the draft and says so when nobody in the room is connected", async () => {
    // The owner leaves the room: the member is alone in it.
    const ownerRoom = await roomOf(ownerPage, owner.id);
    const target = await ownerPage
      .locator(".office-seat-marker")
      .evaluateAll((nodes, from) => nodes.find((node) => node.dataset.roomId !== from)?.dataset.seatId, ownerRoom);
    assert.ok(target, "a seat in another room");
    await ownerPage.locator(`.office-seat-marker[data-seat-id="${target}"]`).click();
    await eventually(
      () => roomOf(memberPage, owner.id),
      (room) => room && room !== ownerRoom,
      "the owner in the other room",
    );
    await panel(memberPage).getByText("0 partecipanti connessi").waitFor({ timeout: 20_000 });

    const composer = panel(memberPage).getByPlaceholder("Scrivi nella stanza…");
    await composer.fill("C'è qualcuno?");
    await composer.press("Enter");
    await panel(memberPage).getByText("Nessun partecipante connesso nella stanza.").waitFor();
    assert.equal(await composer.inputValue(), "C'è qualcuno?", "the draft is kept");
  });
});
