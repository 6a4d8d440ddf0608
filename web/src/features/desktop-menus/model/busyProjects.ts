/** What the tray needs of one of the agent runtime's per-project run records. */
export type BusyProjectRecord = {
  projectId: string;
  projectName: string | null;
  busy: boolean;
};

const NO_RECORDS: readonly BusyProjectRecord[] = [];

/**
 * The busy project records of this window. The agent runtime store that
 * owns them is not part of this web UI yet; until it is, no project is ever
 * running, so the tray shows its labels with an empty, idle status. The
 * constant keeps the tray from re-pushing on every render.
 */
export function useBusyProjectRecords(): readonly BusyProjectRecord[] {
  return NO_RECORDS;
}
