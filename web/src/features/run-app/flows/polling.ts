// While anything in the window uses the run app, the host's run events are
// applied and every followed folder is read again on a timer, so a folder is
// followed until its run stops and its dialog is closed.
import { listenDesktop, isAgentRuntimeAvailable } from "@/platform/shell/desktop";
import { DESKTOP_EVENTS } from "@/platform/shell/commandContract.generated";
import { getProjectRun, type RunSnapshot } from "../api";
import { applyRunSnapshot, runAppStore, RUN_POLL_INTERVAL_MS } from "../model/runAppStore";

type RunEvent = { type?: unknown; run?: RunSnapshot };

let timer: ReturnType<typeof setInterval> | null = null;
let unlistenEvents: (() => void) | null = null;
let eventsWanted = false;
let polling = false;

/** Reads every followed folder once, then forgets the sessions nobody shows or runs. */
export async function pollRunSessions(): Promise<void> {
  const { sessions, overlayCwd } = runAppStore.getState();
  const folders = [...new Set([...sessions.map((session) => session.cwd), ...(overlayCwd ? [overlayCwd] : [])])];
  await Promise.all(
    folders.map(async (folder) => {
      try {
        applyRunSnapshot(await getProjectRun(folder), false);
      } catch {
        // A missed read is made up by the next tick.
      }
    }),
  );
  runAppStore.prune();
}

async function tick(): Promise<void> {
  if (polling) return;
  polling = true;
  try {
    await pollRunSessions();
  } finally {
    polling = false;
  }
}

function listenToRunEvents(): void {
  eventsWanted = true;
  listenDesktop<RunEvent>(DESKTOP_EVENTS.piEvent, ({ payload }) => {
    if (payload?.type === "project-run") applyRunSnapshot(payload.run, false);
  }).then(
    (stop) => {
      if (eventsWanted) unlistenEvents = stop;
      else stop();
    },
    (failure: unknown) => {
      // The next first listener tries again.
      console.error("Run events not available", failure);
    },
  );
}

function start(): void {
  if (isAgentRuntimeAvailable()) listenToRunEvents();
  timer = setInterval(() => void tick(), RUN_POLL_INTERVAL_MS);
}

function stop(): void {
  if (timer) clearInterval(timer);
  timer = null;
  eventsWanted = false;
  unlistenEvents?.();
  unlistenEvents = null;
}

/** Listens to the store; the first listener starts the polling and the events, the last one stops them. */
export function subscribeRunApp(listener: () => void): () => void {
  const unlisten = runAppStore.listen(listener);
  if (runAppStore.listenerCount === 1) start();
  return () => {
    unlisten();
    if (runAppStore.listenerCount === 0) stop();
  };
}
