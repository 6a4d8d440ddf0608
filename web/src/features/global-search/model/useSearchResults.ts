import { useEffect, useState } from "react";
import { loadOfficeDirectory, loadTasksByNumber } from "./searchApi";
import { parseTaskNumberQuery, type DirectoryRow, type NumberedTask } from "./searchOptions";

export const SEARCH_DEBOUNCE_MS = 250;
export const PEOPLE_LIMIT = 20;

function useDebounced(value: string, delay: number): string {
  const [debounced, setDebounced] = useState(value);
  useEffect(() => {
    const timer = window.setTimeout(() => setDebounced(value), delay);
    return () => window.clearTimeout(timer);
  }, [value, delay]);
  return debounced;
}

type Read<T> = { key: string; rows: T[]; error: boolean };

/**
 * The tasks and people the backend finds for the query while the list is
 * open. Each answer carries the key it was asked for; an answer for an
 * outdated key is dropped.
 */
export function useSearchResults(options: {
  query: string;
  open: boolean;
  accountId: string | null;
  projectIds: readonly string[];
}) {
  const trimmed = options.query.trim();
  const debounced = useDebounced(trimmed, SEARCH_DEBOUNCE_MS);
  const settled = debounced === trimmed;
  const taskNumber = parseTaskNumberQuery(debounced);
  const projectsKey = options.projectIds.join(",");
  const taskKey = options.open && taskNumber !== null ? `${options.accountId}|${taskNumber}|${projectsKey}` : null;
  const peopleKey =
    options.open && taskNumber === null && options.accountId ? `${options.accountId}|${debounced}` : null;
  const [tasks, setTasks] = useState<Read<NumberedTask> | null>(null);
  const [people, setPeople] = useState<Read<DirectoryRow> | null>(null);

  useEffect(() => {
    if (!taskKey || taskNumber === null) return;
    let current = true;
    loadTasksByNumber(options.projectIds, taskNumber).then(
      (rows) => current && setTasks({ key: taskKey, rows, error: false }),
      () => current && setTasks({ key: taskKey, rows: [], error: true }),
    );
    return () => {
      current = false;
    };
    // The key names every input of the read.
  }, [taskKey]);

  useEffect(() => {
    if (!peopleKey || !options.accountId) return;
    let current = true;
    loadOfficeDirectory(options.accountId, { query: debounced, limit: PEOPLE_LIMIT, offset: 0 }).then(
      (rows) => current && setPeople({ key: peopleKey, rows, error: false }),
      () => current && setPeople({ key: peopleKey, rows: [], error: true }),
    );
    return () => {
      current = false;
    };
  }, [peopleKey]);

  const typedNumber = parseTaskNumberQuery(trimmed) !== null;
  const taskRead = settled && taskKey && tasks?.key === taskKey ? tasks : null;
  const peopleRead = settled && peopleKey && people?.key === peopleKey ? people : null;
  return {
    isTaskQuery: typedNumber,
    tasks: typedNumber && taskRead ? taskRead.rows : [],
    people: !typedNumber && peopleRead ? peopleRead.rows : [],
    loading:
      options.open && ((typedNumber && !taskRead) || (!typedNumber && Boolean(options.accountId) && !peopleRead)),
    error: Boolean((typedNumber && taskRead?.error) || (!typedNumber && peopleRead?.error)),
  };
}
