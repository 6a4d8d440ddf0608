// Steps shared by the desktop calls test and the calls benchmark: three
// people in one account, each in a desktop application of their own with the
// call engine's test camera and microphone, and what they do in calls: a call
// from the search, the incoming card, the camera, adding a person, and reading
// what the call cameras window shows and plays.
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { backendSettings, createWorkingUser, joinAccount, signedInRest } from "../../web/e2e/backend.mjs";
import { launchApp } from "./app.mjs";
import { byTestId, passEnvironmentScreen, required, submitLogin } from "./setup.mjs";

export const ACCOUNT_NAME = "Studio Chiamate";
export const CALL_WINDOW = "call-cameras";

/** Anna, Bruno and Carla, with addresses of this run's own. */
export function threePeople(run = Date.now().toString(36)) {
  return {
    anna: { email: `anna-${run}@example.test`, password: "anna-chiama-1" },
    bruno: { email: `bruno-${run}@example.test`, password: "bruno-risponde-1" },
    carla: { email: `carla-${run}@example.test`, password: "carla-si-unisce-1" },
  };
}

/** Anna's account with Bruno and Carla as members; each signed in to an application of their own under `workDir`. */
export async function startThreeSignedIn({ anna, bruno, carla }, workDir) {
  await createWorkingUser(anna.email, anna.password, ACCOUNT_NAME);
  const owner = { rest: await signedInRest(anna.email, anna.password) };
  await createMember(owner, bruno);
  await createMember(owner, carla);
  return Promise.all([
    startSignedIn(anna, "anna", workDir),
    startSignedIn(bruno, "bruno", workDir),
    startSignedIn(carla, "carla", workDir),
  ]);
}

/** A confirmed user with no account of their own, made a member of the owner's. */
export async function createMember(owner, person) {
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

export async function startSignedIn(person, folder, workDir) {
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

/** Clicks the button of `label`'s window whose accessible name or text reads `name`, within `scope` (a selector). */
export function clickButton(control, name, { label = "main", scope = "body" } = {}) {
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
export async function hasWindow(control, label) {
  const windows = await control.request({ op: "windows" });
  return windows.some((window) => window.label === label && window.visible);
}

export async function waitForWindow(control, label, shown, what) {
  for (let attempt = 0; attempt < 300; attempt += 1) {
    if ((await hasWindow(control, label)) === shown) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The peer tiles of the call cameras window: each one's picture as the page shows it and its received sound's tracks. */
export const PEER_TILES = `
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
export async function peerTiles(control, test, what) {
  try {
    return await control.waitFor(`const tiles = (() => { ${PEER_TILES} })(); return (${test})(tiles) ? tiles : null;`, what, {
      label: CALL_WINDOW,
      timeoutMs: 45_000,
    });
  } catch (error) {
    // Which tile missed what: its status, its sound and the picture it showed last.
    const tiles = await control.eval(PEER_TILES, CALL_WINDOW).catch((failure) => failure.message);
    error.message += `\n  tiles shown: ${JSON.stringify(tiles)}`;
    throw error;
  }
}

/** Waits until the one peer tile passes `test`. */
export async function peerTile(control, test, what) {
  const [tile] = await peerTiles(control, `(tiles) => tiles.length === 1 && (${test})(tiles[0])`, what);
  return tile;
}

/** The loudest level (0 … 100) the engine measures on the given received tracks, once above silence. */
export async function heardLevel(control, ids, what) {
  return control.waitFor(
    `const levels = await window.__PLINTHWICK_SHELL__.invoke('native_media_audio_levels', { ids: ${JSON.stringify(ids)} });
     const loudest = Math.max(0, ...Object.values(levels).filter((level) => typeof level === 'number'));
     return loudest > 10 ? loudest : null;`,
    what,
    { timeoutMs: 20_000 },
  );
}

export const INCOMING = '[role="dialog"][aria-label="Chiamata in arrivo"]';

/** The caller finds the callee in the search once the callee's presence reached them, and calls. */
export async function callFromSearch(caller, email, who) {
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
export async function acceptIncoming(callee, who) {
  // As long as the call rings at the caller's (45 s): on a busy machine the callee's page may be late to show it.
  const card = await callee.waitFor(`return document.querySelector(${JSON.stringify(INCOMING)})?.innerText ?? null`,
    `${who}'s incoming call card`, { timeoutMs: 45_000 });
  await clickButton(callee, "Accetta", { scope: INCOMING });
  return card;
}

/** Turns the camera on from the call cameras window's toolbar, where it is off. */
export function cameraOn(control) {
  return control.waitFor(
    `const on = document.querySelector('button[aria-label="Disattiva videocamera"]');
     if (on) return true;
     document.querySelector('button[aria-label="Attiva videocamera"]')?.click();
     return null;`,
    "the camera on",
    { label: CALL_WINDOW, timeoutMs: 30_000 },
  );
}

/** Adds the colleague of `email` to the caller's call from the toolbar's menu in the call cameras window. */
export function addToCall(caller, email, who) {
  // The menu of colleagues who may be added opens on a press, as a person's pointer gives it.
  return caller.waitFor(
    `const item = [...document.querySelectorAll('[role="menuitem"]')].find((line) => line.textContent.includes(${JSON.stringify(email)}));
     if (item) { item.click(); return true; }
     const trigger = document.querySelector('button[aria-label="Aggiungi alla chiamata (max 5 persone)"]');
     trigger?.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, pointerType: 'mouse' }));
     return null;`,
    `${who} in the caller's add-person menu`,
    { label: CALL_WINDOW, timeoutMs: 60_000 },
  );
}

/** Starts keeping what the main window logs as information, a warning or an error. */
export const RECORD_LOGS = `
  if (!window.__seenLogs) {
    window.__seenLogs = [];
    for (const level of ['info', 'warn', 'error']) {
      const original = console[level].bind(console);
      console[level] = (...parts) => {
        window.__seenLogs.push(level + ': ' + parts.map((part) => part instanceof Error ? part.message : typeof part === 'string' ? part : JSON.stringify(part)).join(' ').slice(0, 300));
        original(...parts);
      };
    }
  }
  return true;`;
