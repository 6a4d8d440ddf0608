// A call's set-up as people see it: Anna calls Bruno from the search, and
// from the moment Bruno presses "Accetta" the clock runs until each hears the
// other above silence (the backend's signalling, both engines, the call
// windows); then from Anna's camera switched on until Bruno sees her picture.
// Polled every 20 ms through the test control socket; several calls one
// after another, medians at the end. Aim: under 1.5 s.
import { setTimeout as sleep } from "node:timers/promises";
import { createWorkingUser, signedInRest } from "../../../web/e2e/backend.mjs";
import {
  ACCOUNT_NAME,
  CALL_WINDOW,
  INCOMING,
  PEER_TILES,
  callFromSearch,
  cameraOn,
  clickButton,
  createMember,
  startSignedIn,
  threePeople,
  waitForWindow,
} from "../calls-steps.mjs";
import { required } from "../setup.mjs";
import { sessionOf, threadTicks, ticksBetween } from "./thread-ticks.mjs";

const ROUNDS = Number(process.env.PLINTHWICK_CALL_SETUP_ROUNDS ?? 3);
// A first call made this long after both signed in, once the workspace's own start (the floor, its rooms
// and their calls) has had its requests answered; by default the first call comes at once.
const SETTLE_MS = Number(process.env.PLINTHWICK_CALL_SETUP_SETTLE_MS ?? 0);
// Prints each call's CPU by thread from the acceptance to the first sound both hear (both applications and
// their web processes, the backend, PostgreSQL, Janus and Xvfb: everything this bench started).
const PROFILE = process.env.PLINTHWICK_CALL_SETUP_PROFILE === "1";
const workDir = required("PLINTHWICK_DESKTOP_WORK");
const { anna, bruno } = threePeople();

const HEARS = `
  const ids = (() => { ${PEER_TILES} })().flatMap((tile) => tile.audio);
  if (ids.length === 0) return null;
  const levels = await window.__PLINTHWICK_SHELL__.invoke('native_media_audio_levels', { ids });
  return Math.max(0, ...Object.values(levels).filter((level) => typeof level === 'number')) > 10;`;
const SEES = `return (() => { ${PEER_TILES} })().some((tile) => tile.picture && tile.picture.colours >= 6);`;

/** Milliseconds from `since` until `script` holds in the call cameras window. */
async function msUntil(control, script, since, what) {
  while (Date.now() - since < 60_000) {
    if (await control.eval(script, CALL_WINDOW).catch(() => null)) return Date.now() - since;
    await sleep(20);
  }
  const shown = await control
    .eval(
      `const tiles = (() => { ${PEER_TILES} })();
       const ids = tiles.flatMap((tile) => tile.audio);
       return { tiles, levels: ids.length ? await window.__PLINTHWICK_SHELL__.invoke('native_media_audio_levels', { ids }) : null };`,
      CALL_WINDOW,
    )
    .catch((error) => error.message);
  throw new Error(`timed out waiting for ${what}; the call window shows ${JSON.stringify(shown)}`);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await createWorkingUser(anna.email, anna.password, ACCOUNT_NAME);
await createMember({ rest: await signedInRest(anna.email, anna.password) }, bruno);
const apps = await Promise.all([startSignedIn(anna, "anna", workDir), startSignedIn(bruno, "bruno", workDir)]);
const [caller, callee] = apps.map((app) => app.control);
const sessions = new Map([
  [await sessionOf(process.pid), ""],
  [await sessionOf(apps[0].pid), "anna:"],
  [await sessionOf(apps[1].pid), "bruno:"],
]);
if (SETTLE_MS > 0) await sleep(SETTLE_MS);
const rounds = [];
try {
  for (let round = 0; round < ROUNDS; round += 1) {
    await callFromSearch(caller, bruno.email, "Bruno");
    await callee.waitFor(`return !!document.querySelector(${JSON.stringify(INCOMING)})`, "Bruno's incoming card", {
      timeoutMs: 30_000,
    });
    const ticksBefore = PROFILE ? await threadTicks(sessions) : null;
    const accepted = Date.now();
    await clickButton(callee, "Accetta", { scope: INCOMING });
    const [annaHears, brunoHears] = await Promise.all([
      msUntil(caller, HEARS, accepted, "Anna hearing Bruno"),
      msUntil(callee, HEARS, accepted, "Bruno hearing Anna"),
    ]);
    if (ticksBefore) {
      const spent = ticksBetween(ticksBefore, await threadTicks(sessions));
      console.log(`call ${round + 1}, CPU ms by thread until both hear: ${spent.map(([key, ms]) => `${key} ${ms}`).join(", ")}`);
    }
    const cameraAsked = Date.now();
    await cameraOn(caller);
    const brunoSees = await msUntil(callee, SEES, cameraAsked, "Bruno seeing Anna's camera");
    rounds.push({ annaHears, brunoHears, brunoSees });
    console.log(`call ${round + 1}: ${JSON.stringify(rounds.at(-1))}`);
    await clickButton(callee, "Termina chiamata", { label: CALL_WINDOW, scope: '[data-testid="call-strip"]' });
    for (const [control, who] of [[caller, "Anna"], [callee, "Bruno"]]) {
      await waitForWindow(control, CALL_WINDOW, false, `${who}'s call window closing`);
    }
    await sleep(3_000);
  }
  const of = (key) => median(rounds.map((found) => found[key]));
  console.log(
    `call set-up, acceptance to the first sound heard (median of ${ROUNDS}): Anna ${of("annaHears")} ms, ` +
      `Bruno ${of("brunoHears")} ms; camera switched on to the first picture seen: ${of("brunoSees")} ms ` +
      "(aim: under 1,500 ms)",
  );
} finally {
  await Promise.all(apps.map((app) => app.stop()));
}
