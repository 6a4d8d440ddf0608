import { projectLocalPaths } from "@/features/project-settings";
import { availableProjectDirectories, type ProjectDirectory } from "@/platform/shell/desktopCommands";
import { isDesktopApp } from "@/platform/shell/desktop";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import { AUTONOMY_WORKERS } from "./autonomyWorkers";
import { runWorkerPass, sharedTick, type NamedWorker, type WorkerContext } from "./workerPass";

/** The projects whose folder exists on this computer: the backend hands out work only for those. */
export async function listAvailableProjectIds(userId: string): Promise<string[]> {
  const paths = Object.entries(readPersistedSetting(projectLocalPaths, userId)) as ProjectDirectory[];
  if (!paths.length) return [];
  return availableProjectDirectories(paths);
}

export function runAutonomyWorkers(
  context: WorkerContext,
  workers: readonly NamedWorker[] = AUTONOMY_WORKERS,
): Promise<boolean> {
  return runWorkerPass(workers, context);
}

/** One tick for the account and user; only the desktop application does autonomous work. */
export function runAutonomyTick(
  accountId: string,
  userId: string,
  signal: AbortSignal,
  workers: readonly NamedWorker[] = AUTONOMY_WORKERS,
): Promise<boolean> {
  if (!isDesktopApp()) return Promise.resolve(false);
  return sharedTick(`${accountId}:${userId}`, () => runAutonomyWorkers({ accountId, userId, signal }, workers));
}
