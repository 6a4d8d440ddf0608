// The colleagues chosen in the directory for a batch invitation: at most 50.
export const MAX_BATCH_INVITES = 50;

export function toggleSelection(selected: readonly string[], id: string, max = MAX_BATCH_INVITES): string[] {
  if (selected.includes(id)) return selected.filter((entry) => entry !== id);
  return selected.length >= max ? [...selected] : [...selected, id];
}
