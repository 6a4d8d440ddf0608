// The persona in the real desktop application: the persona window
// stands beside the main window, the autonomy scheduler's wake events raised
// in either window reach the other once, a guide is started from its chat's guide
// picker, and each step marks its control in the main window while the
// step's bubble, forwarded to the persona, waits for the control to show and
// moves on when the user says so. A mission the user follows is observed by
// this computer's office job on the built-in agent, and its summary and what
// the persona kept show in the persona's chat notes.
//
// Environment (set by scripts/suites/52-desktop-persona.sh):
//   PLINTHWICK_DESKTOP_APP       the built plinthwick-office-test executable (the test build)
//   PLINTHWICK_DESKTOP_WORK      a folder for the application's private folders and its log
//   PLINTHWICK_BACKEND_URL, PLINTHWICK_PUBLISHABLE_KEY, PLINTHWICK_SERVICE_KEY, PLINTHWICK_BACKEND_DIR
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import {
  createPlainTask,
  createWorkingUser,
  operatorRest,
  signedInRest,
} from "../../web/e2e/backend.mjs";
import { missionObservingTurn } from "../../web/e2e/scriptedTurns.mjs";
import { launchApp } from "./app.mjs";
import { passEnvironmentScreen, required, submitLogin } from "./setup.mjs";

const run = Date.now().toString(36);
const user = {
  email: `persona-${run}@example.test`,
  password: "persona-password-1",
};
const PERSONA = "desktop-avatar";
const WAITING = "Aspetto che il comando compaia sullo schermo…";

let app;

/** The project guide's steps: the control each marks, its text, what shows the control, what the user does. */
const GUIDE_STEPS = [
  {
    target: "new-project",
    text: "Premi il pulsante + per creare un nuovo progetto.",
    action: "Avanti",
  },
  {
    target: "blank-project",
    text: "Scegli «Progetto vuoto» per partire da zero.",
    reveal: `document.querySelector('[data-tobbin-guide="new-project"]').click()`,
    action: "Avanti",
  },
  {
    target: "project-form",
    text: "Dai un nome al progetto e, se vuoi, una descrizione.",
    reveal: `document.querySelector('[data-tobbin-guide="blank-project"]').click()`,
    fill: `const input = document.getElementById('new-project-name');
           Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'Cantiere Guidato');
           input.dispatchEvent(new Event('input', { bubbles: true }));`,
    action: "Avanti",
  },
  {
    target: "save-project",
    text: "Premi il pulsante di creazione: il progetto è pronto.",
    action: "Fatto",
  },
];

// The built-in agent observes a mission in the shape of an office answer, keeping one fact about its first task.
const AGENT_SCRIPT = {
  defaultProvider: "scripted",
  scripted: {
    turns: [missionObservingTurn("Le tegole arrivano martedì.")],
  },
};

before(async () => {
  await createWorkingUser(user.email, user.password, "Studio Guida");
  const hostFolder = path.join(
    required("PLINTHWICK_DESKTOP_WORK"),
    "home",
    ".plinthwick",
    "pi",
  );
  await mkdir(hostFolder, { recursive: true, mode: 0o700 });
  await writeFile(
    path.join(hostFolder, "agent-host.json"),
    JSON.stringify(AGENT_SCRIPT),
  );
  // Italian is the page's fallback language too; asking for it keeps the texts fixed.
  app = await launchApp(
    required("PLINTHWICK_DESKTOP_APP"),
    required("PLINTHWICK_DESKTOP_WORK"),
    { LANGUAGE: "it" },
  );
});

after(async () => {
  await app?.stop();
});

/** The guide bubble showing `text`, in whichever window shows it (the main window forwards it to a visible persona). */
const bubbleWith = (text) => `
  const bubble = [...document.querySelectorAll('[data-sonner-toast]:not([data-removed="true"])')]
    .find((node) => node.innerText.includes(${JSON.stringify(text)}));`;

async function waitForBubble(control, text, { waiting, action }) {
  for (let attempt = 0; attempt < 600; attempt += 1) {
    for (const label of ["main", PERSONA]) {
      const shown = await control
        .eval(
          `${bubbleWith(text)}
           if (!bubble) return null;
           return { waiting: bubble.innerText.includes(${JSON.stringify(WAITING)}),
                    actions: [...bubble.querySelectorAll('button')].map((button) => button.textContent.trim()) };`,
          label,
        )
        .catch(() => null);
      if (
        shown &&
        shown.waiting === waiting &&
        (action === null || shown.actions.includes(action))
      )
        return label;
    }
    await sleep(100);
  }
  const shown = {};
  for (const label of ["main", PERSONA])
    shown[label] = await control
      .eval(
        `return [...document.querySelectorAll('[data-sonner-toast]')].map((node) => node.innerText)`,
        label,
      )
      .catch((failure) => failure.message);
  throw new Error(
    `no guide bubble "${text}" (waiting ${waiting}, action ${action}); bubbles: ${JSON.stringify(shown)}`,
  );
}

/** Presses the bubble's button in one window, again while the bubble stays (a press a busy page missed). */
async function pressInBubble(control, text, action) {
  for (let attempt = 0; attempt < 5; attempt += 1) {
    for (const label of ["main", PERSONA]) {
      const pressed = await control
        .eval(
          `${bubbleWith(text)}
           const button = [...(bubble?.querySelectorAll('button') ?? [])].find((node) => node.textContent.trim() === ${JSON.stringify(action)});
           button?.click();
           return !!button;`,
          label,
        )
        .catch(() => false);
      if (pressed) break;
    }
    for (let wait = 0; wait < 30; wait += 1) {
      const left = [];
      for (const label of ["main", PERSONA])
        left.push(
          await control
            .eval(`${bubbleWith(text)} return !!bubble;`, label)
            .catch(() => false),
        );
      if (!left.includes(true)) return;
      await sleep(100);
    }
  }
  throw new Error(`the bubble "${text}" stays after pressing ${action}`);
}

/** The main window's control the step points at, marked by the guide. */
const marked = (target) =>
  `return document.querySelector('[data-tobbin-guided="true"]')?.getAttribute('data-tobbin-guide') === ${JSON.stringify(target)}`;

describe("the persona in the desktop application", () => {
  it("signs in and shows the persona window beside the main window", async () => {
    const { control } = app;
    await passEnvironmentScreen(control);
    await control.waitFor(
      `return !!document.getElementById('email')`,
      "the login form",
    );
    await submitLogin(control, user.email, user.password);
    await control.waitFor(
      `return location.pathname === '/dashboard'`,
      "the workspace",
      { timeoutMs: 30_000 },
    );
    await control.waitFor(
      `return !!document.querySelector('.desktop-tobbin-mascot')`,
      "the mascot",
      {
        label: PERSONA,
        timeoutMs: 30_000,
      },
    );
    // The persona window shows itself once its page has drawn the mascot.
    let windows = [];
    const shown = () =>
      ["main", PERSONA].every((label) =>
        windows.some((window) => window.label === label && window.visible),
      );
    for (let attempt = 0; attempt < 200 && !shown(); attempt += 1) {
      windows = await control.request({ op: "windows" });
      if (!shown()) await sleep(100);
    }
    assert.ok(shown(), JSON.stringify(windows));
  });

  it("passes the scheduler's wakes between the two windows, once each way", async () => {
    const { control } = app;
    const record = `window.heardWakes = [];
      for (const name of ['plinthwick-autonomy-action-ready', 'plinthwick-work-schedule-changed'])
        window.addEventListener(name, () => window.heardWakes.push(name));
      return true;`;
    for (const label of ["main", PERSONA]) await control.eval(record, label);
    const heard = (label) => control.eval("return window.heardWakes", label);
    const raise = (name, label) =>
      control.eval(
        `window.dispatchEvent(new Event('${name}')); return true;`,
        label,
      );

    // An approval in the persona window; raised again until the main window's relay is up.
    let approvals = 0;
    for (
      let attempt = 0;
      attempt < 200 && (await heard("main")).length === 0;
      attempt += 1
    ) {
      await raise("plinthwick-autonomy-action-ready", PERSONA);
      approvals += 1;
      await sleep(100);
    }
    const mainHeard = await heard("main");
    assert.ok(
      mainHeard.length > 0,
      "the main window heard the persona window's approval",
    );
    // Anything the main window passed back reaches the persona window before what it raises next.
    await raise("plinthwick-work-schedule-changed", "main");
    await control.waitFor(
      "return window.heardWakes.includes('plinthwick-work-schedule-changed')",
      "the main window's wake in the persona window",
      { label: PERSONA },
    );
    const personaHeard = await heard(PERSONA);
    assert.deepEqual(personaHeard, [
      ...Array(approvals).fill("plinthwick-autonomy-action-ready"),
      "plinthwick-work-schedule-changed",
    ]);
    assert.ok(
      mainHeard.every((name) => name === "plinthwick-autonomy-action-ready") &&
        mainHeard.length <= approvals,
    );
  });

  it("starts the project guide from the chat's picker and walks its steps on the main window's controls", async () => {
    const { control } = app;
    await control.eval(
      "window.dispatchEvent(new CustomEvent('plinthwick:ask-office', { detail: {} }))",
    );
    // The request goes through the shell to the persona window, which then grows to show the chat: slow on a loaded machine.
    await control.waitFor(
      `return !!document.querySelector('.desktop-tobbin-chat textarea')`,
      "the persona's chat",
      {
        label: PERSONA,
        timeoutMs: 60_000,
      },
    );
    // The text box's focus offers the suggestions; the guide's opens the picker.
    await control.waitFor(
      `document.querySelector('.desktop-tobbin-chat textarea').focus();
       const offer = [...document.querySelectorAll('.desktop-tobbin-chat button')].find((button) => button.textContent.includes('Mostrami la guida'));
       if (!offer) return false;
       offer.click();
       return true;`,
      "the guide among the suggestions",
      { label: PERSONA },
    );
    await control.waitFor(
      `const picker = document.querySelector('[role="dialog"][aria-label="Guide di Tobbin"]');
       const project = [...(picker?.querySelectorAll('button') ?? [])].find((button) => button.textContent.includes('Creare un progetto'));
       if (!project || project.disabled) return false;
       if (!project.textContent.includes('4 passi')) throw new Error(project.textContent);
       project.click();
       return true;`,
      "the project guide in the picker",
      { label: PERSONA },
    );
    await control.waitFor(
      `return !document.querySelector('.desktop-tobbin-chat')`,
      "the chat closed for the guide",
      {
        label: PERSONA,
      },
    );

    for (const step of GUIDE_STEPS) {
      if (step.reveal) {
        // The step's control is not on screen yet: the bubble says it waits for it.
        await waitForBubble(control, step.text, {
          waiting: true,
          action: null,
        });
        await control.eval(step.reveal);
      }
      await control.waitFor(marked(step.target), `${step.target} marked`, {
        timeoutMs: 20_000,
      });
      await waitForBubble(control, step.text, {
        waiting: false,
        action: step.action,
      });
      if (step.fill) await control.eval(step.fill);
      await pressInBubble(control, step.text, step.action);
    }
    await control.waitFor(
      `return !document.querySelector('[data-tobbin-guided]')`,
      "no control marked any more",
    );
    for (const label of ["main", PERSONA]) {
      await control.waitFor(
        `return ![...document.querySelectorAll('[data-sonner-toast]')].some((node) => node.innerText.includes('Premi il pulsante di creazione'))`,
        `the last bubble gone in ${label}`,
        { label },
      );
    }

    // The guide leaves the form as the user filled it.
    assert.equal(
      await control.eval(
        `return document.getElementById('new-project-name')?.value`,
      ),
      "Cantiere Guidato",
    );
  });

  it("observes a mission on this computer and shows its summary and what it keeps in the persona's notes", async () => {
    const { control } = app;
    const rest = await signedInRest(user.email, user.password);
    const [{ id: accountId }] = await rest.select("accounts", "select=id");
    const [{ id: userId }] = await rest.select(
      "profiles",
      `select=id&email=eq.${encodeURIComponent(user.email)}`,
    );
    const projectId = await rest.rpc("create_project", {
      project_name: "Tetto",
      project_description: null,
      p_expected_account_id: accountId,
    });
    const { id: taskId } = await createPlainTask(rest, {
      accountId,
      projectId,
      name: "Posare le tegole",
      startDate: "2026-12-01",
      endDate: "2026-12-04",
    });
    // As the chat's "Segui questo progetto" sets it.
    await operatorRest().insert("office_brain_missions", [
      {
        account_id: accountId,
        user_id: userId,
        project_id: projectId,
        goal: "Chiudere il tetto",
      },
    ]);

    await control.eval(
      "window.dispatchEvent(new CustomEvent('plinthwick:ask-office', { detail: {} }))",
    );
    const summary = "Osservato: Chiudere il tetto, resta Posare le tegole.";
    // The ticker of either window runs the observation within its 15 s; the notes follow the mission's row.
    await control.waitFor(
      `const notes = document.querySelector('.desktop-tobbin-chat details');
       if (!notes) return false;
       notes.open = true;
       return notes.innerText.includes(${JSON.stringify(summary)});`,
      "the mission's summary in the notes",
      { label: PERSONA, timeoutMs: 90_000 },
    );
    const [job] = await rest.select(
      "office_brain_jobs",
      "select=kind,status&kind=eq.mission",
    );
    assert.deepEqual(job, { kind: "mission", status: "completed" });

    await control.waitFor(
      `const memory = document.querySelector('.desktop-tobbin-chat section[aria-label="Memoria"]');
       const source = [...(memory?.querySelectorAll('button') ?? [])].find((button) => button.textContent.trim() === 'Posare le tegole');
       if (!source || !memory.innerText.includes('Le tegole arrivano martedì.')) return false;
       source.click();
       return true;`,
      "the memory with its source in the notes",
      { label: PERSONA, timeoutMs: 30_000 },
    );
    await control.waitFor(
      `return location.pathname + location.search === ${JSON.stringify(`/projects/${projectId}?task=${taskId}`)}`,
      "the memory's source opened in the main window",
      { timeoutMs: 20_000 },
    );
  });
});
