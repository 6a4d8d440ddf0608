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
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { backendSettings } from "../../web/e2e/backend.mjs";
import {
  CALL_WINDOW,
  INCOMING,
  acceptIncoming,
  addToCall,
  callFromSearch,
  cameraOn,
  clickButton,
  hasWindow,
  heardLevel,
  peerTile,
  peerTiles,
  startThreeSignedIn,
  threePeople,
  waitForWindow,
} from "./calls-steps.mjs";
import { byTestId, required } from "./setup.mjs";

const PERSONA_WINDOW = "desktop-avatar";
const workDir = required("PLINTHWICK_DESKTOP_WORK");
const { anna, bruno, carla } = threePeople();

let annaApp;
let brunoApp;
let carlaApp;

before(async () => {
  [annaApp, brunoApp, carlaApp] = await startThreeSignedIn({ anna, bruno, carla }, workDir);
});

after(async () => {
  await Promise.all([annaApp?.stop(), brunoApp?.stop(), carlaApp?.stop()]);
});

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
  it("rings Bruno when Anna calls him from the search, and connects once he accepts", () => explained(async () => {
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
  }));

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

  it("shares the screen Anna picks in her call window with Bruno", () => explained(async () => {
    const caller = annaApp.control;
    for (const app of [annaApp, brunoApp]) await app.control.eval(RECORD_TOASTS).catch(() => undefined);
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
  }));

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
    calls: await read("calls?select=caller_id,callee_id,status,created_at,started_at,ended_at"),
    rooms: await read("call_rooms?select=id,zone_key,from_call_id,status"),
    participants: await read("call_room_participants?select=room_id,user_id,status,auto_join,sfu_session_id"),
    sessions: await read("office_room_sessions?select=user_id,zone_id,seat_id,in_call,call_zone"),
  };
}

/**
 * Runs `step`; a failure names what the three windows showed and logged, their pages, what each one's call
 * engine sends and receives, and the backend's call rows.
 */
async function explained(step) {
  try {
    await step();
  } catch (error) {
    const seen = {};
    for (const [app, who] of [[annaApp, "anna"], [brunoApp, "bruno"], [carlaApp, "carla"]]) {
      seen[who] = await app.control
        .eval(`return {
          toasts: window.__seenToasts ?? [],
          logs: window.__seenLogs ?? [],
          page: location.href + ' | ' + document.body.innerText.slice(0, 600),
          engine: await window.__PLINTHWICK_SHELL__.invoke('native_calls_diagnostics', {}).catch((failure) => String(failure)),
        }`)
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
    await addToCall(caller, carla.email, "Carla");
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
