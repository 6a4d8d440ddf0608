import { backendClient, dataOrThrow, rowsOrThrow } from "@/platform/backend";
import { callTaskRpc } from "./taskRpc";
import { translate } from "@/platform/i18n/translator";
import { columnOrderAfterMove, columnSaveArgs, type ColumnDraft } from "../model/columnDraft";
import type { AccountColumn } from "../model/columnConfig";

/** The account's columns in board order. */
export async function loadAccountColumns(accountId: string): Promise<AccountColumn[]> {
  return rowsOrThrow(
    await backendClient
      .from("account_columns")
      .select("*")
      .eq("account_id", accountId)
      .order("sort_order", { ascending: true })
      .order("key", { ascending: true }),
  );
}

// Reads begun before a window's first page is drawn, so its board does not
// wait for the page's providers to mount; a write of the account's columns
// in this window drops its read, which would answer the columns before it.
const PRELOAD_FRESH_MS = 5_000;
const preloads = new Map<string, { at: number; loaded: Promise<AccountColumn[]> }>();

/** Starts reading the account's columns for the page about to be drawn. */
export function preloadAccountColumns(accountId: string): void {
  if (preloads.has(accountId)) return;
  const loaded = loadAccountColumns(accountId);
  // A failure reaches the page through its own read, which takes this one over.
  loaded.catch(() => undefined);
  preloads.set(accountId, { at: Date.now(), loaded });
}

/** The account's columns from a read begun ahead of the page when there is a recent one, else read now. */
export function takeAccountColumns(accountId: string): Promise<AccountColumn[]> {
  const early = preloads.get(accountId);
  preloads.delete(accountId);
  return early && Date.now() - early.at <= PRELOAD_FRESH_MS ? early.loaded : loadAccountColumns(accountId);
}

/** The account whose columns are written; its read begun ahead is dropped. */
function accountToWrite(accountId: string | null | undefined): string {
  if (!accountId) throw new Error(translate("errors.accountUnavailable"));
  preloads.delete(accountId);
  return accountId;
}

/**
 * Creates (no id) or changes a column. The draft is checked against the
 * columns as they are now, so a title another window just took is refused.
 */
export async function saveAccountColumn(
  accountId: string | null | undefined,
  columnId: string | null,
  draft: ColumnDraft,
): Promise<AccountColumn> {
  const account = accountToWrite(accountId);
  const checked = columnSaveArgs(account, columnId, draft, await loadAccountColumns(account));
  if (!checked.ok) throw new Error(translate(checked.error));
  return callTaskRpc<AccountColumn>("save_account_column", { ...checked.args });
}

/** Removes a column; the backend moves its tasks to the first remaining column. */
export async function removeAccountColumn(accountId: string | null | undefined, columnId: string): Promise<void> {
  const account = accountToWrite(accountId);
  dataOrThrow(await backendClient.from("account_columns").delete().eq("id", columnId).eq("account_id", account));
}

/** Swaps a column with its neighbour (delta -1 or +1); nothing happens at either end. */
export async function moveAccountColumn(
  accountId: string | null | undefined,
  columnId: string,
  delta: -1 | 1,
): Promise<void> {
  const account = accountToWrite(accountId);
  const order = columnOrderAfterMove(
    (await loadAccountColumns(account)).map((column) => column.id),
    columnId,
    delta,
  );
  if (!order) return;
  await callTaskRpc("reorder_account_columns", { p_account_id: account, p_column_ids: order });
}
