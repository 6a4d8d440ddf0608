import { backendClient, rowsOrThrow } from "@/platform/backend";

/** A row a lease holds: its table, id, token and the column that reads "running" while held. */
export type HeldRow = { table: string; id: string; token: string; stateColumn: string };

/**
 * Updates the row only while this lease still holds it (same token, still
 * running); false when no row matched: the lease was taken over or closed.
 */
export async function updateHeldRow(row: HeldRow, values: Record<string, unknown>): Promise<boolean> {
  const rows = rowsOrThrow<{ id: string }>(
    await backendClient
      .from(row.table)
      .update(values)
      .eq("id", row.id)
      .eq("claim_token", row.token)
      .eq(row.stateColumn, "running")
      .select("id"),
  );
  return rows.length > 0;
}
