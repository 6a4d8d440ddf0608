// The arcade against the real backend in Chromium: two people of one account
// sit at the same arcade table on the live floor, the game dialog opens for
// both, and at that table they play each of the four games to its results,
// which both see ranked the same way: the lightning quiz's eight questions,
// the memory's sixteen cards, the word bomb's two minutes and a drawing turn
// each, where the drawer alone sees the word and a long stroke reaches the
// other page whole. The games follow one another at the same table.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, it } from "node:test";
import { signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { joinAccount, newPerson } from "./backend.mjs";

const TABLE = "arcade-e2e0001";

let server;
const browsers = [];
let owner;
let member;
let ownerPage;
let memberPage;

async function openOffice(person, roomId) {
  const browser = await startBrowser();
  browsers.push(browser);
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.addInitScript((userId) => localStorage.setItem(`plinthwick-office-style:${userId}`, "2d"), person.id);
  await page.goto(`${server.url}/dashboard?officeRoom=${roomId}&officeAccount=${owner.account.id}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 15_000 });
  return page;
}

before(async () => {
  owner = await newPerson("arcade-owner");
  member = await newPerson("arcade-member");
  await joinAccount(owner, member);
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  const structure = await owner.rest.rpc("office_get_structure", { p_account_id: owner.account.id });
  const open = structure.rooms.find((room) => room.name === "Open space");
  const [furniture] = await owner.rest.select(
    "office_presentation_documents",
    `select=value,revision&kind=eq.furniture&room_id=eq.${open.id}`,
  );
  await owner.rest.rpc("office_save_presentation", {
    p_room_id: open.id,
    p_space_id: null,
    p_kind: "furniture",
    // Two desks stay for the two people to arrive at; the table takes the lower half of the room.
    p_value: [
      ...furniture.value.filter((item) => item.type !== "desk" || item.y < 200),
      { id: TABLE, type: "arcade", x: 300, y: 360 },
    ],
    p_expected_revision: furniture.revision,
  });
  server = await startWebServer();
  ownerPage = await openOffice(owner, open.id);
  memberPage = await openOffice(member, open.id);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await server?.stop();
});

const dialog = (page) => page.getByTestId("arcade-dialog");

async function sitAtTable(page, seat) {
  await page.locator(`.office-seat-marker[data-seat-id="${TABLE}:${seat}"]`).click({ timeout: 15_000 });
}

/** The owner opens a table for the game, the member takes a seat, the owner starts. */
async function startMatch(gameName) {
  await dialog(ownerPage)
    .getByRole("button", { name: `Apri il tavolo ↗ ${gameName}` })
    .click({ timeout: 15_000 });
  await dialog(memberPage).getByRole("button", { name: "Prendi posto" }).click({ timeout: 15_000 });
  await dialog(ownerPage).getByRole("button", { name: "Inizia la partita" }).click({ timeout: 15_000 });
}

/** The ranked results both pages show, as the same lines, with each player's points. */
async function bothResults(timeout = 20_000) {
  const results = async (page) => {
    await dialog(page).getByText("Bella partita!").waitFor({ timeout });
    return dialog(page).getByTestId("arcade-result").allInnerTexts();
  };
  const ownerResults = await results(ownerPage);
  assert.equal(ownerResults.length, 2, "both players ranked");
  assert.deepEqual(await results(memberPage), ownerResults, "both see the same results");
  return ownerResults.map((line) => Number(/(\d+) punti/.exec(line)?.[1]));
}

/** Waits until one page may move (`movable` there) or the match is over; returns that page or null. */
async function nextMover(movable, timeoutMs = 30_000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    if ((await dialog(ownerPage).getByText("Bella partita!").count()) > 0) return null;
    for (const page of [ownerPage, memberPage]) if ((await movable(page).count()) > 0) return page;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("neither player could move, and the match did not end");
}

/** The word bomb's vocabulary, as the backend's content holds it. */
async function gameWords() {
  const content = await readFile(
    new URL("../../backend/schema/0701_office_arcade_content.sql", import.meta.url),
    "utf8",
  );
  const list = content.split("insert into private.office_arcade_words")[1].split(";")[0];
  return [...list.matchAll(/\('([a-z]+)'\)/g)].map((match) => match[1]);
}

describe("the arcade", () => {
  it("opens for two people at one table, who play a quiz to its results", async () => {
    await sitAtTable(ownerPage, 0);
    // Alone at the table: no game yet.
    await ownerPage
      .locator(`[data-testid="office-avatar"][data-person-id="${owner.id}"][data-seat-id="${TABLE}:0"]`)
      .waitFor({ timeout: 15_000 });
    assert.equal(await dialog(ownerPage).count(), 0, "one person alone does not open the games");

    await sitAtTable(memberPage, 1);
    await dialog(ownerPage).waitFor({ timeout: 20_000 });
    await dialog(memberPage).waitFor({ timeout: 20_000 });
    await dialog(ownerPage).getByText("Scegli la prossima sfida").waitFor();

    await startMatch("Quiz lampo");

    // Each page answers every question it sees open, side by side: a question lasts 10 s, and a page
    // that comes to one late (a loaded machine) finds it over and answers the next.
    const answered = [new Set(), new Set()];
    const until = Date.now() + 240_000;
    while ((await dialog(ownerPage).getByText("Bella partita!").count()) === 0) {
      assert.ok(Date.now() < until, "the quiz came to its end");
      await Promise.all(
        [ownerPage, memberPage].map(async (page, index) => {
          const quiz = dialog(page).locator('[data-testid="arcade-quiz"][data-phase="answer"]');
          const round = await quiz.getAttribute("data-round", { timeout: 1_000 }).catch(() => null);
          if (round === null || answered[index].has(round)) return;
          const clicked = await quiz
            .getByRole("button")
            .first()
            .click({ timeout: 2_000 })
            .then(() => true)
            .catch(() => false);
          if (clicked) answered[index].add(round);
        }),
      );
    }
    assert.ok(answered[0].size > 0 && answered[1].size > 0, "both players answered");
    await bothResults();
    assert.ok(await dialog(ownerPage).getByRole("button", { name: "Rivincita" }).isVisible());
  });

  it("plays the memory to its last pair, each player turning two cards on their turn", async () => {
    await startMatch("Memory");
    const card = (page, index) => dialog(page).locator('[data-testid="arcade-memory"] button').nth(index);
    const seen = new Map();
    const matched = new Set();
    const flip = async (page, index) => {
      await card(page, index).click();
      const label = dialog(page).locator(`[data-testid="arcade-memory"] button[aria-label^="Carta ${index + 1}: "]`);
      // The last pair ends the match, and the board gives way to the results.
      await label.or(dialog(page).getByText("Bella partita!")).waitFor({ timeout: 10_000 });
      if ((await label.count()) === 0) return null;
      const symbol = (await label.getAttribute("aria-label")).split(": ")[1];
      seen.set(index, symbol);
      return symbol;
    };
    const covered = () => [...Array(16).keys()].filter((index) => !matched.has(index));
    const knownPair = () => {
      for (const first of covered())
        for (const second of covered())
          if (first < second && seen.has(first) && seen.get(first) === seen.get(second)) return [first, second];
      return null;
    };
    for (;;) {
      const page = await nextMover((candidate) =>
        dialog(candidate).locator('[data-testid="arcade-memory"] button:enabled'),
      );
      if (!page) break;
      let pair = knownPair();
      if (pair) {
        await flip(page, pair[0]);
      } else {
        const first = covered().find((index) => !seen.has(index));
        const symbol = await flip(page, first);
        const twin = covered().find((index) => index !== first && seen.get(index) === symbol);
        pair = [first, twin ?? covered().find((index) => index !== first && !seen.has(index))];
      }
      const second = await flip(page, pair[1]);
      if (second === null || second === seen.get(pair[0])) pair.forEach((index) => matched.add(index));
    }
    assert.equal(matched.size, 16, "every pair was found");
    const scores = await bothResults();
    assert.equal(scores[0] + scores[1], 80, "ten points for each of the eight pairs");
  });

  it("plays the word bomb for its two minutes, each word passing the bomb", async () => {
    const vocabulary = await gameWords();
    await startMatch("Bomba di parole");
    const used = new Set();
    const yourWord = (page) => dialog(page).getByPlaceholder("La tua parola…");
    for (;;) {
      const page = await nextMover(yourWord, 20_000);
      if (!page) break;
      const board = dialog(page).getByTestId("arcade-words");
      // The match may end between seeing the turn and reading its syllable: the board then goes
      // with the turn, and the next look for a mover says whether anything is left to play.
      const shown = await board
        .locator("strong")
        .innerText({ timeout: 5_000 })
        .catch(() => null);
      if (shown === null) continue;
      const syllable = shown.toLowerCase();
      const word = vocabulary.find((entry) => entry.includes(syllable) && !used.has(entry));
      if (word) {
        used.add(word);
        // The bomb may go off, or the match end, between seeing the turn and writing the word.
        await yourWord(page)
          .fill(word, { timeout: 2_000 })
          .then(() => yourWord(page).press("Enter", { timeout: 2_000 }))
          .catch(() => {});
      }
      // Whether the word passed the bomb or the bomb went off, the turn leaves this page within
      // its ten seconds. A notice of an earlier timeout may still be shown, so it says nothing of
      // this turn: looking for it let the next round start on this page while the word was in
      // flight, and that second word, typed while the first was sent, was never sent.
      await yourWord(page).waitFor({ state: "detached", timeout: 15_000 });
    }
    const scores = await bothResults(20_000);
    assert.ok(
      scores.every((score) => score > 0 && score % 10 === 0),
      `ten points a word: ${scores}`,
    );
    assert.ok(scores[0] + scores[1] <= used.size * 10, "no more points than words given");
  });

  it("plays a drawing turn each: the drawer alone sees the word, and a long stroke arrives whole", async () => {
    await startMatch("Disegna e indovina");
    const drawTurn = async (drawer, guesser, { stroke }) => {
      // A turn lasts 35 s from the start: both pages are awaited together.
      const secret = dialog(drawer).getByTestId("arcade-secret-word");
      const guessing = dialog(guesser).getByTestId("arcade-draw");
      await Promise.all([
        secret.waitFor({ timeout: 15_000 }),
        guessing.getByPlaceholder("Che cosa sta disegnando?").waitFor({ timeout: 15_000 }),
      ]);
      const word = await secret.innerText();
      assert.equal(await dialog(guesser).getByTestId("arcade-secret-word").count(), 0, "the word is the drawer's");
      assert.ok(!(await guessing.innerText()).includes(word), "the guesser's board shows only the word's length");
      assert.ok((await guessing.innerText()).includes(`${word.length} lettere`));
      if (stroke) await drawLongStroke(drawer, guesser);
      await guessing.getByPlaceholder("Che cosa sta disegnando?").fill(word.toUpperCase());
      await guessing.getByRole("button", { name: "Indovina" }).click();
      for (const page of [drawer, guesser])
        await dialog(page).getByText(`La parola era ${word}`).waitFor({ timeout: 15_000 });
    };
    await drawTurn(ownerPage, memberPage, { stroke: true });
    await drawTurn(memberPage, ownerPage, { stroke: false });
    assert.deepEqual(await bothResults(), [150, 150], "100 for guessing, 50 for being guessed");
  });
});

// One stroke across the board, cut into several chunks (a chunk is at most 150 ms of drawing, and each of the 40
// moves waits for a frame); the other page must show ink all along it, with no gap. A software-rendered page
// takes a move or so a frame, and the whole turn lasts 35 s.
async function drawLongStroke(drawer, guesser) {
  const board = dialog(drawer).getByTestId("arcade-board");
  await board.scrollIntoViewIfNeeded();
  const box = await board.boundingBox();
  const y = box.y + box.height / 2;
  await drawer.mouse.move(box.x + box.width * 0.05, y);
  await drawer.mouse.down();
  await drawer.mouse.move(box.x + box.width * 0.95, y, { steps: 40 });
  await drawer.mouse.up();
  const inked = await guesser.waitForFunction(
    () => {
      const canvas = document.querySelector('[data-testid="arcade-dialog"] [data-testid="arcade-board"]');
      const context = canvas?.getContext("2d");
      if (!context) return false;
      const { width, height } = canvas;
      for (let sample = 0; sample <= 60; sample += 1) {
        const x = Math.round(width * (0.06 + (0.88 * sample) / 60));
        const pixels = context.getImageData(x, Math.round(height / 2) - 3, 1, 7).data;
        let ink = false;
        for (let at = 0; at < pixels.length; at += 4) if (pixels[at] < 128) ink = true;
        if (!ink) return false;
      }
      return true;
    },
    null,
    { timeout: 15_000, polling: 100 },
  );
  assert.ok(await inked.jsonValue(), "the whole stroke is on the other page");
}
