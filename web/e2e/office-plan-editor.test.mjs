// The plan editor against the real local backend: furniture added from the
// catalogue, rotated and removed with the keys, drawn as its model's outlines
// and resized by its handle; an item dropped outside every room stays where it
// was; a room dropped over its neighbour is not saved and one dropped on free
// ground is. In the flat style the floor stays and its handles carry items and
// rooms in place, with the same rules.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { newPerson } from "./backend.mjs";

let server;
let browser;
let page;
let owner;
let activeRoomId;

const structure = () => owner.rest.rpc("office_get_structure", { p_account_id: owner.account.id });
const furnitureOf = async (roomId) =>
  (await owner.rest.rpc("office_get_presentation", { p_account_id: owner.account.id })).find(
    (doc) => doc.room_id === roomId && doc.kind === "furniture",
  ).value;
const editor = () => page.getByTestId("office-plan-editor");
const roomRect = (name) => editor().getByRole("button", { name: `Seleziona ${name}` });

/** Drags from the centre of a locator by (dx, dy) screen pixels in small steps (on `on`, the first page by default). */
async function dragBy(locator, dx, dy, on = page) {
  const box = await locator.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await on.mouse.move(x, y);
  await on.mouse.down();
  for (let step = 1; step <= 8; step += 1) await on.mouse.move(x + (dx * step) / 8, y + (dy * step) / 8);
}

/** Screen pixels per plan unit, read from a room's drawn rectangle. */
async function scaleOf(name) {
  const box = await roomRect(name).boundingBox();
  const room = (await structure()).rooms.find((candidate) => candidate.name === name);
  const layout = (await structure()).isometric_layouts.find((entry) => entry.room_id === room.id);
  return box.width / layout.width;
}

before(async () => {
  owner = await newPerson("plan-owner");
  await structure();
  server = await startWebServer();
  browser = await startBrowser();
  await signInOnce(browser, server.url, owner);
  page = await browser.context.newPage();
  await page.addInitScript(
    (userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "isometric"),
    owner.id,
  );
  await page.goto(`${server.url}/dashboard`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  activeRoomId = await page.getByTestId("office-floor").getAttribute("data-active-room");
  await page.getByRole("button", { name: "Modifica la pianta" }).click();
  await editor().waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe("the plan editor", () => {
  it("adds a bookcase from the catalogue, turns it with r and removes it with Delete", async () => {
    await page.getByRole("button", { name: "Catalogo arredi" }).click();
    const catalogue = page.getByRole("region", { name: "Catalogo arredi" });
    await catalogue.getByLabel("Cerca un arredo…").fill("libr");
    await catalogue.getByRole("button", { name: "Libreria" }).click();
    const bookcases = async () => (await furnitureOf(activeRoomId)).filter((item) => item.type === "bookcase");
    const [added] = await eventually(bookcases, (list) => list.length === 1, "the added bookcase");
    await page.keyboard.press("r");
    await eventually(
      async () => (await bookcases())[0]?.rotation,
      (rotation) => rotation === 90,
      "the turned bookcase",
    );
    await page.keyboard.press("Delete");
    await eventually(bookcases, (list) => list.length === 0, "the removed bookcase");
    assert.match(added.id, /^bookcase-[0-9a-f]{10}$/);
  });

  it("draws the furniture as its model's outlines and resizes a selected desk by its corner", async () => {
    const open = (await structure()).rooms.find((candidate) => candidate.name === "Open space");
    const desk = (await furnitureOf(open.id)).find((item) => item.type === "desk");
    const group = editor().locator(`[data-item-id="${desk.id}"]`);
    // the desk's top in its wood colour, its chairs and screens beside it
    assert.ok((await group.locator("polygon").count()) >= 9);
    assert.equal(await group.locator("polygon").first().getAttribute("fill"), "#d8bc90");
    const scale = await scaleOf("Open space");
    await group.locator('rect[role="button"]').first().click();
    const corner = group.locator('[aria-label^="Ridimensiona "]');
    await dragBy(corner, 40 * scale, 22 * scale);
    await page.mouse.up();
    const resized = await eventually(
      async () => (await furnitureOf(open.id)).find((item) => item.id === desk.id),
      (item) => item.w !== desk.w,
      "the resized desk",
    );
    assert.deepEqual([resized.x, resized.y, resized.w, resized.h], [desk.x, desk.y, 180, 100]);
  });

  it("leaves an item dropped outside every room where it was", async () => {
    const open = (await structure()).rooms.find((candidate) => candidate.name === "Open space");
    const before = await furnitureOf(open.id);
    const scale = await scaleOf("Open space");
    const item = editor().locator(`[data-item-id="${before[0].id}"] [role="button"]`).first();
    await dragBy(item, 0, -(before[0].y + 400) * scale);
    await page.mouse.up();
    await page
      .getByRole("status")
      .filter({ hasText: "Posizione non salvata: rilascia l’arredo dentro una stanza che puoi modificare." })
      .waitFor();
    assert.deepEqual(await furnitureOf(open.id), before);
  });

  it("refuses a room over its neighbour and saves it on free ground", async () => {
    const meeting = (await structure()).rooms.find((candidate) => candidate.name === "Sala riunioni");
    const layoutOf = async () => (await structure()).isometric_layouts.find((entry) => entry.room_id === meeting.id);
    const start = await layoutOf();
    const scale = await scaleOf("Sala riunioni");
    // The room's grip: its label reads like the meeting table's, so it is found inside the room's own group.
    const grip = editor().locator(`[data-room-id="${meeting.id}"] text[role="button"]`);
    await dragBy(grip, -300 * scale, 0);
    await page
      .getByRole("status")
      .filter({ hasText: "Rilascia la stanza in una zona libera da sovrapposizioni." })
      .waitFor();
    await page.mouse.up();
    await page
      .getByRole("status")
      .filter({ hasText: "Posizione non salvata: rilascia la stanza in una zona libera da sovrapposizioni." })
      .waitFor();
    assert.deepEqual(await layoutOf(), start);

    await dragBy(grip, 0, (start.height + 40) * scale);
    await page.mouse.up();
    const moved = await eventually(layoutOf, (layout) => layout.revision > start.revision, "the saved placement");
    assert.deepEqual(
      [moved.x, moved.y, moved.width, moved.height],
      [start.x, start.y + start.height, start.width, start.height],
    );
  });
});

describe("editing in place on the flat floor", () => {
  let person;
  let flatBrowser;
  let flat;
  const structureOf = () => person.rest.rpc("office_get_structure", { p_account_id: person.account.id });
  const furnitureIn = async (roomId) =>
    (await person.rest.rpc("office_get_presentation", { p_account_id: person.account.id })).find(
      (doc) => doc.room_id === roomId && doc.kind === "furniture",
    ).value;
  const handles = () => flat.getByTestId("office-inplace-editor");
  const planScale = async () => Number(await handles().getAttribute("data-plan-scale"));
  before(async () => {
    person = await newPerson("plan-inplace");
    await structureOf();
    flatBrowser = await startBrowser();
    await signInOnce(flatBrowser, server.url, person);
    flat = await flatBrowser.context.newPage();
    await flat.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
    await flat.goto(`${server.url}/dashboard`);
    await flat.getByTestId("office-floor").waitFor({ timeout: 15_000 });
    await flat.getByRole("button", { name: "Modifica la pianta" }).click();
    await handles().waitFor();
  });

  after(async () => {
    await flatBrowser?.close();
  });

  it("keeps the floor and carries an item by its handle onto the grid inside its room", async () => {
    assert.equal(await flat.getByTestId("office-plan-editor").count(), 0);
    const roomId = await flat.getByTestId("office-floor").getAttribute("data-active-room");
    const stored = (await furnitureIn(roomId)).find((item) => item.type !== "plant");
    const handle = handles().locator(`[data-item-id="${stored.id}"]`);
    const scale = await planScale();
    await dragBy(handle, 53 * scale, 27 * scale, flat);
    await flat.mouse.up();
    const moved = await eventually(
      async () => (await furnitureIn(roomId)).find((item) => item.id === stored.id),
      (item) => item.x !== stored.x || item.y !== stored.y,
      "the carried item",
    );
    const onGrid = (value) => Math.round(value / 20) * 20;
    assert.deepEqual([moved.x, moved.y], [onGrid(stored.x + 53), onGrid(stored.y + 27)]);
  });

  it("carries a room in the overview: not over its neighbour, and onto free ground", async () => {
    const meeting = (await structureOf()).rooms.find((candidate) => candidate.name === "Sala riunioni");
    const layoutOf = async () => (await structureOf()).isometric_layouts.find((entry) => entry.room_id === meeting.id);
    const start = await layoutOf();
    const button = handles().getByRole("button", { name: "Sposta la stanza Sala riunioni" });
    // zoomed out until the whole space is in view
    const width = flat.viewportSize().width;
    for (let step = 0; step < 4; step += 1) {
      await flat.getByRole("button", { name: "Rimpicciolisci" }).click();
      const box = await button.boundingBox().catch(() => null);
      if (box && box.x + box.width < width) break;
    }
    const scale = await planScale();
    await dragBy(button, -300 * scale, 0, flat);
    await flat
      .getByRole("status")
      .filter({ hasText: "Rilascia la stanza in una zona libera da sovrapposizioni." })
      .waitFor();
    await flat.mouse.up();
    await flat
      .getByRole("status")
      .filter({ hasText: "Posizione non salvata: rilascia la stanza in una zona libera da sovrapposizioni." })
      .waitFor();
    assert.deepEqual(await layoutOf(), start);

    await dragBy(button, 0, (start.height + 40) * scale, flat);
    await flat.mouse.up();
    const moved = await eventually(layoutOf, (layout) => layout.revision > start.revision, "the carried room");
    assert.deepEqual([moved.x, moved.y, moved.width], [start.x, start.y + start.height, start.width]);
  });
});
