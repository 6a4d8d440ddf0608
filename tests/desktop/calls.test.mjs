// Calls between instances of the real desktop application: three people,
// each with folders of their own, signed in to one local backend, with the
// call engine's test sources standing in for camera and microphone. Anna
// calls Bruno from the search, Bruno accepts, each receives the other's sound
// and picture, Anna shares her screen through the page's own picker, Bruno
// hangs up and both see the call end. Then Anna calls Bruno again and adds
// Carla: the call grows into a group through the SFU where each of the three
// hears and sees the other two, and it ends as each hangs up.
//
// Environment (set by scripts/suites/47-desktop-calls.sh):
//   PLINTHWICK_DESKTOP_APP       the built plinthwick-office-test executable
//   PLINTHWICK_DESKTOP_WORK      a private folder for both applications' folders and logs
//   PLINTHWICK_BACKEND_URL, PLINTHWICK_PUBLISHABLE_KEY, PLINTHWICK_SERVICE_KEY
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { backendSettings, createWorkingUser, joinAccount, signedInRest } from "../../web/e2e/backend.mjs";
import { launchApp } from "./app.mjs";
import { byTestId, passEnvironmentScreen, required, submitLogin } from "./setup.mjs";

const run = Date.now().toString(36);
const ACCOUNT_NAME = "Studio Chiamate";
const CALL_WINDOW = "call-cameras";
const PERSONA_WINDOW = "desktop-avatar";
const workDir = required("PLINTHWICK_DESKTOP_WORK");
const anna = { email: `anna-${run}@example.test`, password: "anna-chiama-1" };
const bruno = { email: `bruno-${run}@example.test`, password: "bruno-risponde-1" };
const carla = { email: `carla-${run}@example.test`, password: "carla-si-unisce-1" };

/** A confirmed user with no account of their own, made a member of the owner's. */
async function createMember(owner, person) {
  const { url } = backendSettings();
  const serviceKey = required("PLINTHWICK_SERVICE_KEY");
  const created = await fetch(`${url}/auth/v1/admin/users`, {
    method: "POST",
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}`, "Content-Type": "application/json" },
    body: JSON.stringify({ email: person.email, password: person.password, email_confirm: true }),
  });
  if (!created.ok) throw new Error(`creating ${person.email} failed: ${created.status} ${await created.text()}`);
  await joinAccount(owner, { email: person.email, rest: await signedInRest(person.email, person.password) });
}

async function startSignedIn(person, folder) {
  const work = path.join(workDir, folder);
  await mkdir(work, { recursive: true, mode: 0o700 });
  const app = await launchApp(required("PLINTHWICK_DESKTOP_APP"), work, {
    LANGUAGE: "it",
    PLINTHWICK_TEST_MOCK_CAPTURE: "1",
  });
  const { control } = app;
  await passEnvironmentScreen(control);
  await control.waitFor(`return !!document.getElementById('email')`, `${folder}'s login form`);
  await submitLogin(control, person.email, person.password);
  await control.waitFor(`return ${byTestId("current-account")}?.innerText.trim() === ${JSON.stringify(ACCOUNT_NAME)}`,
    `${folder}'s workspace`, { timeoutMs: 30_000 });
  await control.eval(RECORD_LOGS);
  return app;
}

let annaApp;
let brunoApp;
let carlaApp;

before(async () => {
  await createWorkingUser(anna.email, anna.password, ACCOUNT_NAME);
  const owner = { rest: await signedInRest(anna.email, anna.password) };
  await createMember(owner, bruno);
  await createMember(owner, carla);
  [annaApp, brunoApp, carlaApp] = await Promise.all([
    startSignedIn(anna, "anna"),
    startSignedIn(bruno, "bruno"),
    startSignedIn(carla, "carla"),
  ]);
});

after(async () => {
  await Promise.all([annaApp?.stop(), brunoApp?.stop(), carlaApp?.stop()]);
});

/** Clicks the button of `label`'s window whose accessible name or text reads `name`, within `scope` (a selector). */
function clickButton(control, name, { label = "main", scope = "body" } = {}) {
  return control.waitFor(
    `const button = [...(document.querySelector(${JSON.stringify(scope)})?.querySelectorAll('button') ?? [])]
       .find((b) => (b.getAttribute('aria-label') ?? b.textContent).trim() === ${JSON.stringify(name)} && !b.disabled);
     if (!button) return null;
     button.click();
     return true;`,
    `the "${name}" button in ${label}`,
    { label, timeoutMs: 30_000 },
  );
}

/** Whether the application has a visible window labelled `label`. */
async function hasWindow(control, label) {
  const windows = await control.request({ op: "windows" });
  return windows.some((window) => window.label === label && window.visible);
}

async function waitForWindow(control, label, shown, what) {
  for (let attempt = 0; attempt < 300; attempt += 1) {
    if ((await hasWindow(control, label)) === shown) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The peer tiles of the call cameras window: each one's picture as the page shows it and its received sound's tracks. */
const PEER_TILES = `
  return [...document.querySelectorAll('[data-testid="call-tile-peer"]')].map((tile) => {
    const image = tile.querySelector('img[data-native-video-track]');
    const picture = image && image.complete && image.naturalWidth > 0 ? (() => {
      const canvas = document.createElement('canvas');
      canvas.width = 32;
      canvas.height = 32;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0, 32, 32);
      const pixels = context.getImageData(0, 0, 32, 32).data;
      const colours = new Set();
      for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] >> 5) << 6 | (pixels[i + 1] >> 5) << 3 | (pixels[i + 2] >> 5));
      return { width: image.naturalWidth, height: image.naturalHeight, colours: colours.size, fitted: image.className.includes('object-contain') };
    })() : null;
    return {
      status: tile.querySelector('[role="status"]')?.textContent ?? null,
      audio: (tile.dataset.nativeAudioTracks ?? '').split(' ').filter(Boolean),
      picture,
    };
  });`;

/** Waits until the call cameras window's peer tiles pass `test` (a function of their list, as source text). */
async function peerTiles(control, test, what) {
  return control.waitFor(`const tiles = (() => { ${PEER_TILES} })(); return (${test})(tiles) ? tiles : null;`, what, {
    label: CALL_WINDOW,
    timeoutMs: 45_000,
  });
}

/** Waits until the one peer tile passes `test`. */
async function peerTile(control, test, what) {
  const [tile] = await peerTiles(control, `(tiles) => tiles.length === 1 && (${test})(tiles[0])`, what);
  return tile;
}

/** The loudest level (0 … 100) the engine measures on the given received tracks, once above silence. */
async function heardLevel(control, ids, what) {
  return control.waitFor(
    `const levels = await window.__PLINTHWICK_SHELL__.invoke('native_media_audio_levels', { ids: ${JSON.stringify(ids)} });
     const loudest = Math.max(0, ...Object.values(levels).filter((level) => typeof level === 'number'));
     return loudest > 10 ? loudest : null;`,
    what,
    { timeoutMs: 20_000 },
  );
}

const INCOMING = '[role="dialog"][aria-label="Chiamata in arrivo"]';

/** The caller finds the callee in the search once the callee's presence reached them, and calls. */
async function callFromSearch(caller, email, who) {
  await caller.waitFor(
    `const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
     const input = document.querySelector('[data-testid="global-search"] input');
     const option = [...document.querySelectorAll('[role="option"]')]
       .find((line) => line.getAttribute('aria-label') === ${JSON.stringify(`${email}, Online`)});
     if (option) { option.click(); return true; }
     input.blur();
     input.focus();
     setValue.call(input, ${JSON.stringify(email)});
     input.dispatchEvent(new Event('input', { bubbles: true }));
     return null;`,
    `${who} online in the caller's search`,
    { timeoutMs: 60_000 },
  );
  await clickButton(caller, "Chiama", { scope: '[role="dialog"][aria-label="Raggiungi o chiama"]' });
}

/** The callee's incoming card: its text once shown, then "Accetta" pressed. */
async function acceptIncoming(callee, who) {
  const card = await callee.waitFor(`return document.querySelector(${JSON.stringify(INCOMING)})?.innerText ?? null`,
    `${who}'s incoming call card`, { timeoutMs: 30_000 });
  await clickButton(callee, "Accetta", { scope: INCOMING });
  return card;
}

/** Turns the camera on from the call cameras window's toolbar, where it is off. */
function cameraOn(control) {
  return control.waitFor(
    `const on = document.querySelector('button[aria-label="Disattiva videocamera"]');
     if (on) return true;
     document.querySelector('button[aria-label="Attiva videocamera"]')?.click();
     return null;`,
    "the camera on",
    { label: CALL_WINDOW, timeoutMs: 30_000 },
  );
}

/** Starts keeping every toast text the main window shows from now on, however briefly. */
const RECORD_TOASTS = `
  window.__seenToasts = [];
  const keep = () => {
    for (const toast of document.querySelectorAll('[data-sonner-toast]')) {
      const text = toast.innerText.trim();
      if (text && !window.__seenToasts.includes(text)) window.__seenToasts.push(text);
    }
  };
  new MutationObserver(keep).observe(document.body, { childList: true, subtree: true, characterData: true });
  return true;`;

describe("a direct call between two desktop applications", () => {
  it("rings Bruno when Anna calls him from the search, and connects once he accepts", async () => {
    const caller = annaApp.control;
    const callee = brunoApp.control;
    await callFromSearch(caller, bruno.email, "Bruno");
    await caller.waitFor(`return document.body.innerText.includes('Chiamata in corso')`, "Anna's calling banner");
    assert.match(await acceptIncoming(callee, "Bruno"), new RegExp(anna.email.replace(/[.]/g, "\\.")));

    for (const [control, who] of [[caller, "Anna"], [callee, "Bruno"]]) {
      await waitForWindow(control, CALL_WINDOW, true, `${who}'s call cameras window`);
      await peerTile(control, (tile) => tile.status === null, `${who}'s call connected`);
    }
    assert.equal(await callee.eval(`return !!document.querySelector(${JSON.stringify(INCOMING)})`), false);
  });

  it("carries each one's sound and, once both turn their cameras on, each one's picture to the other", async () => {
    for (const [control, who] of [[annaApp.control, "Anna"], [brunoApp.control, "Bruno"]]) {
      const tile = await peerTile(control, (found) => found.audio.length > 0, `${who}'s received sound track`);
      const level = await heardLevel(control, tile.audio, `${who} hearing the other above silence`);
      assert.ok(level > 10, `${who} hears ${level}`);
      await cameraOn(control);
    }
    for (const [control, who] of [[annaApp.control, "Anna"], [brunoApp.control, "Bruno"]]) {
      // The test source's colour bars, not a black or empty frame.
      const tile = await peerTile(control, (found) => found.picture && found.picture.colours >= 6, `${who} seeing the other's camera`);
      assert.equal(tile.picture.fitted, false);
    }
  });

  it("shares the screen Anna picks in her call window with Bruno", async () => {
    const caller = annaApp.control;
    await clickButton(caller, "Condividi schermo", { label: CALL_WINDOW });
    // On X11 the page lists the screens and windows, in the window whose button was pressed.
    const choices = await caller.waitFor(
      `const dialog = document.querySelector('[role="dialog"]');
       return dialog ? [...dialog.querySelectorAll('button')].map((b) => b.textContent.trim()).filter(Boolean) : null;`,
      "the screen picker in Anna's call window",
      { label: CALL_WINDOW },
    );
    const sources = choices.filter((choice) => choice !== "Chiudi");
    assert.ok(sources.length > 0, JSON.stringify(choices));
    assert.equal(await hasWindow(caller, CALL_WINDOW), true);
    // The first source listed is the X screen.
    await clickButton(caller, sources[0], { label: CALL_WINDOW, scope: '[role="dialog"]' });
    // Xvfb's 1600×1000 screen, shown whole.
    const tile = await peerTile(
      brunoApp.control,
      (found) => found.picture && found.picture.fitted && Math.abs(found.picture.width / found.picture.height - 1.6) < 0.02,
      "Bruno seeing Anna's screen",
    );
    assert.ok(tile.picture.colours >= 2, JSON.stringify(tile.picture));
  });

  it("ends for both when Bruno hangs up", async () => {
    // Toasts show in the main window, or in the persona's window while it is shown.
    const toastWindows = ["main", PERSONA_WINDOW];
    for (const label of toastWindows) await annaApp.control.eval(RECORD_TOASTS, label).catch(() => undefined);
    await clickButton(brunoApp.control, "Termina chiamata", { label: CALL_WINDOW, scope: '[data-testid="call-strip"]' });
    for (const [control, who] of [[annaApp.control, "Anna"], [brunoApp.control, "Bruno"]]) {
      await waitForWindow(control, CALL_WINDOW, false, `${who}'s call cameras window closing`);
    }
    const seenToasts = async () => {
      const seen = [];
      for (const label of toastWindows) {
        seen.push(...((await annaApp.control.eval(`return window.__seenToasts ?? []`, label).catch(() => [])) ?? []));
      }
      return seen;
    };
    let shown = null;
    for (let attempt = 0; attempt < 200 && !shown; attempt += 1) {
      shown = (await seenToasts()).find((text) => text.includes("Chiamata terminata")) ?? null;
      if (!shown) await sleep(100);
    }
    assert.ok(shown, `Anna told that the call ended (toasts shown: ${JSON.stringify(await seenToasts())})`);
    assert.match(shown, /Chiamata terminata/);
    for (const control of [annaApp.control, brunoApp.control]) {
      assert.equal(await control.eval(`return !!${byTestId("call-strip")}`), false);
    }
  });
});

/** Starts keeping what the main window logs as a warning or an error. */
const RECORD_LOGS = `
  if (!window.__seenLogs) {
    window.__seenLogs = [];
    for (const level of ['warn', 'error']) {
      const original = console[level].bind(console);
      console[level] = (...parts) => {
        window.__seenLogs.push(level + ': ' + parts.map((part) => part instanceof Error ? part.message : typeof part === 'string' ? part : JSON.stringify(part)).join(' ').slice(0, 300));
        original(...parts);
      };
    }
  }
  return true;`;

/** The backend's rows of calls and rooms, read with the operator's key. */
async function callRows() {
  const { url } = backendSettings();
  const serviceKey = required("PLINTHWICK_SERVICE_KEY");
  const read = async (query) => {
    const response = await fetch(`${url}/rest/v1/${query}`, {
      headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
    });
    return response.ok ? response.json() : `${response.status} ${await response.text()}`;
  };
  return {
    people: await read("profiles?select=id,email"),
    calls: await read("calls?select=caller_id,callee_id,status"),
    rooms: await read("call_rooms?select=id,zone_key,from_call_id,status"),
    participants: await read("call_room_participants?select=room_id,user_id,status,auto_join,sfu_session_id"),
    sessions: await read("office_room_sessions?select=user_id,zone_id,seat_id,in_call,call_zone"),
  };
}

/** Runs `step`; a failure names what the three windows showed and logged and the backend's call rows. */
async function explained(step) {
  try {
    await step();
  } catch (error) {
    const seen = {};
    for (const [app, who] of [[annaApp, "anna"], [brunoApp, "bruno"], [carlaApp, "carla"]]) {
      seen[who] = await app.control
        .eval(`return { toasts: window.__seenToasts ?? [], logs: window.__seenLogs ?? [] }`)
        .catch((failure) => failure.message);
    }
    error.message += `\n  windows: ${JSON.stringify(seen)}\n  backend: ${JSON.stringify(await callRows().catch((failure) => failure.message))}`;
    throw error;
  }
}

describe("a group call of three through the SFU", () => {
  const everyone = () => [
    [annaApp.control, "Anna"],
    [brunoApp.control, "Bruno"],
    [carlaApp.control, "Carla"],
  ];

  it("grows Anna's call with Bruno into a group when she adds Carla, who accepts", () => explained(async () => {
    const caller = annaApp.control;
    for (const [control] of everyone()) await control.eval(RECORD_TOASTS).catch(() => undefined);
    await callFromSearch(caller, bruno.email, "Bruno");
    await acceptIncoming(brunoApp.control, "Bruno");
    await peerTile(caller, (tile) => tile.status === null, "Anna's call with Bruno connected");
    // The toolbar's menu of colleagues who may be added opens on a press, as a person's pointer gives it.
    await caller.waitFor(
      `const item = [...document.querySelectorAll('[role="menuitem"]')].find((line) => line.textContent.includes(${JSON.stringify(carla.email)}));
       if (item) { item.click(); return true; }
       const trigger = document.querySelector('button[aria-label="Aggiungi alla chiamata (max 5 persone)"]');
       trigger?.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, pointerType: 'mouse' }));
       return null;`,
      "Carla in Anna's add-person menu",
      { label: CALL_WINDOW, timeoutMs: 60_000 },
    );
    assert.match(await acceptIncoming(carlaApp.control, "Carla"), new RegExp(anna.email.replace(/[.]/g, "\\.")));
  }));

  it("lets each of the three hear and see the other two", () => explained(async () => {
    for (const [control, who] of everyone()) {
      const tiles = await peerTiles(
        control,
        (found) => found.length === 2 && found.every((tile) => tile.status === null && tile.audio.length > 0),
        `${who} in the group with the other two`,
      );
      for (const tile of tiles) {
        const level = await heardLevel(control, tile.audio, `${who} hearing each of the others above silence`);
        assert.ok(level > 10, `${who} hears ${level}`);
      }
      await cameraOn(control);
    }
    for (const [control, who] of everyone()) {
      await peerTiles(
        control,
        (found) => found.length === 2 && found.every((tile) => tile.picture && tile.picture.colours >= 6),
        `${who} seeing both others' cameras`,
      );
    }
  }));

  it("ends for everyone as each hangs up", async () => {
    for (const [control, who] of everyone()) {
      // Whoever is left alone may see the call end without pressing anything.
      if (await hasWindow(control, CALL_WINDOW)) {
        await clickButton(control, "Termina chiamata", {
          label: CALL_WINDOW,
          scope: '[data-testid="call-strip"] [role="group"]',
        }).catch(async (error) => {
          if (await hasWindow(control, CALL_WINDOW)) throw error;
        });
      }
      await waitForWindow(control, CALL_WINDOW, false, `${who}'s call cameras window closing`);
    }
  });
});
