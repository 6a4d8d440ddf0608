// The runner this page serves as, for the parts of the page that ask
// whether a runner is this very computer or show where a run happens.
export type ActiveRunner = { runnerId: string; deviceId: string } | null;

let active: ActiveRunner = null;
const listeners = new Set<(runner: ActiveRunner) => void>();

export function publishActiveRunner(runner: ActiveRunner): void {
  active = runner;
  for (const listener of listeners) listener(runner);
}

export function activeRunner(): ActiveRunner {
  return active;
}

export function subscribeActiveRunner(listener: (runner: ActiveRunner) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** True when the device id is the one this page serves as a runner with. */
export function isThisDevice(deviceId: string | null | undefined): boolean {
  const id = (deviceId ?? "").trim();
  return id !== "" && active !== null && active.deviceId === id;
}
