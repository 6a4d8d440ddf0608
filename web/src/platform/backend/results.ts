import { backendClient } from "./client";
import { translate } from "@/platform/i18n/translator";
import { creativeTableErrorText } from "./creativeTableErrorText";

/** The error record of a table query or remote procedure call. */
export interface BackendError {
  message: string;
  code?: string;
  details?: string | null;
  hint?: string | null;
}

/** The {data, error} pair every paged or sliced read answers. */
export type ReadResult<T> = { data: T[]; error: null } | { data: null; error: BackendError };

/** One page or slice as a query builder answers it. */
export type RowsAnswer<T> = PromiseLike<{ data: T[] | null; error: BackendError | null }>;

/** A remote procedure's failure, keeping the backend's code beside its message. */
export class OfficeRpcError extends Error {
  readonly code: string;

  constructor(message: string, code: string) {
    super(message);
    this.name = "OfficeRpcError";
    this.code = code;
  }
}

const ACCESS_DENIED_CODES = new Set(["42501", "PGRST301", "PGRST302", "28000"]);

/** True for a refusal of access (not allowed, or session not accepted). */
export function isAccessDeniedError(error: unknown): boolean {
  return error instanceof OfficeRpcError && ACCESS_DENIED_CODES.has(error.code);
}

/** Calls a remote procedure and returns its data; a failure throws an `OfficeRpcError`. */
export async function callOfficeRpc<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  const { data, error } = await backendClient.rpc(name, args);
  if (error) {
    const message = name.includes("brainstorming") ? creativeTableErrorText(error.message) : error.message;
    throw new OfficeRpcError(message, error.code ?? "");
  }
  return data as T;
}

/**
 * Calls a remote procedure whose refusals carry stable codes. A refusal
 * whose code the table names is shown as that translated text; the code
 * stays on the error for callers to branch on. Other refusals keep the
 * backend's message.
 */
export async function callRpcWithTexts<T = unknown>(
  name: string,
  args: Record<string, unknown>,
  textKeys: Readonly<Record<string, string>>,
): Promise<T> {
  try {
    return await callOfficeRpc<T>(name, args);
  } catch (failure) {
    if (!(failure instanceof OfficeRpcError) || !Object.hasOwn(textKeys, failure.code)) throw failure;
    throw new OfficeRpcError(translate(textKeys[failure.code]), failure.code);
  }
}

/**
 * Reads every row through `readPage(from, to)` with inclusive ranges of
 * `pageSize` rows until a shorter page comes back. The reader must order by
 * a unique key, or rows written meanwhile shift between pages.
 */
export async function fetchAllPages<T>(
  readPage: (from: number, to: number) => RowsAnswer<T>,
  pageSize = 1000,
): Promise<ReadResult<T>> {
  const rows: T[] = [];
  for (let from = 0; ; from += pageSize) {
    const { data, error } = await readPage(from, from + pageSize - 1);
    if (error) return { data: null, error };
    const page = data ?? [];
    rows.push(...page);
    if (page.length < pageSize) return { data: rows, error: null };
  }
}

/** One page as a query builder answers it, with the count of all matching rows when asked for. */
export type CountedRowsAnswer<T> = PromiseLike<{ data: T[] | null; error: BackendError | null; count?: number | null }>;

/**
 * Reads every row as `fetchAllPages` does, but in fewer waits: the first
 * page is asked for with the exact count of all matching rows, which the
 * backend takes from the same statement, and the pages that count leaves
 * are then asked for together. `readPage(from, to, counted)` asks for the
 * count only when `counted` is true. Rows added after the first page are
 * read on after the last page when it came back full; without a count the
 * pages are read in turn.
 */
export async function fetchCountedPages<T>(
  readPage: (from: number, to: number, counted: boolean) => CountedRowsAnswer<T>,
  pageSize = 1000,
): Promise<ReadResult<T>> {
  const first = await readPage(0, pageSize - 1, true);
  if (first.error) return { data: null, error: first.error };
  const rows: T[] = [...(first.data ?? [])];
  if (rows.length < pageSize || (typeof first.count === "number" && first.count <= rows.length)) {
    return { data: rows, error: null };
  }
  const readFrom = (start: number) => fetchAllPages((from, to) => readPage(start + from, start + to, false), pageSize);
  if (typeof first.count !== "number") return joined(rows, await readFrom(pageSize));
  // One page more than the count fills exactly: asked for with the others,
  // it tells at once that nothing follows, instead of after one more wait.
  const pages = Math.floor(first.count / pageSize) + 1;
  const answers = await Promise.all(
    Array.from({ length: pages - 1 }, (_, index) =>
      readPage((index + 1) * pageSize, (index + 2) * pageSize - 1, false),
    ),
  );
  for (const { data, error } of answers) {
    if (error) return { data: null, error };
    rows.push(...(data ?? []));
  }
  if ((answers[answers.length - 1]?.data ?? []).length < pageSize) return { data: rows, error: null };
  return joined(rows, await readFrom(pages * pageSize));
}

function joined<T>(rows: T[], later: ReadResult<T>): ReadResult<T> {
  return later.error ? later : { data: [...rows, ...later.data], error: null };
}

/** Reads the rows of a long id list through `readSlice`, `sliceSize` ids at a time. */
export async function fetchInChunks<T, Id = string>(
  ids: readonly Id[],
  readSlice: (slice: Id[]) => RowsAnswer<T>,
  sliceSize = 200,
): Promise<ReadResult<T>> {
  const rows: T[] = [];
  for (let start = 0; start < ids.length; start += sliceSize) {
    const { data, error } = await readSlice(ids.slice(start, start + sliceSize));
    if (error) return { data: null, error };
    rows.push(...(data ?? []));
  }
  return { data: rows, error: null };
}

/**
 * The data of a table query's answer; a failure throws an `OfficeRpcError`
 * with the backend's message and code, so callers branch on the code.
 */
export function dataOrThrow<T>(answer: { data: T | null; error: BackendError | null }): T {
  if (answer.error) throw new OfficeRpcError(answer.error.message, answer.error.code ?? "");
  return answer.data as T;
}

/** The rows of a list read, none for an empty answer; a failure throws as `dataOrThrow` does. */
export function rowsOrThrow<T>(answer: { data: T[] | null; error: BackendError | null }): T[] {
  return dataOrThrow(answer) ?? [];
}
