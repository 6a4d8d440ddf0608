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

function requireAccount(accountId: string | null | undefined): string {
  if (!accountId) throw new Error(translate("errors.accountUnavailable"));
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
  const account = requireAccount(accountId);
  const checked = columnSaveArgs(account, columnId, draft, await loadAccountColumns(account));
  if (!checked.ok) throw new Error(translate(checked.error));
  return callTaskRpc<AccountColumn>("save_account_column", { ...checked.args });
}

/** Removes a column; the backend moves its tasks to the first remaining column. */
export async function removeAccountColumn(accountId: string | null | undefined, columnId: string): Promise<void> {
  const account = requireAccount(accountId);
  dataOrThrow(await backendClient.from("account_columns").delete().eq("id", columnId).eq("account_id", account));
}

/** Swaps a column with its neighbour (delta -1 or +1); nothing happens at either end. */
export async function moveAccountColumn(
  accountId: string | null | undefined,
  columnId: string,
  delta: -1 | 1,
): Promise<void> {
  const account = requireAccount(accountId);
  const order = columnOrderAfterMove(
    (await loadAccountColumns(account)).map((column) => column.id),
    columnId,
    delta,
  );
  if (!order) return;
  await callTaskRpc("reorder_account_columns", { p_account_id: account, p_column_ids: order });
}
