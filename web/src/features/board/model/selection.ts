/** Several cards picked for a batch: in the order they were picked, with the anchor of range picks. */
export interface SelectionState {
  selectedIds: string[];
  multiSelectActive: boolean;
  anchorId: string | null;
}

export const EMPTY_SELECTION: SelectionState = { selectedIds: [], multiSelectActive: false, anchorId: null };

function plainToggle(state: SelectionState, taskId: string): SelectionState {
  const selected = state.selectedIds.includes(taskId)
    ? state.selectedIds.filter((id) => id !== taskId)
    : [...state.selectedIds, taskId];
  return { selectedIds: selected, multiSelectActive: true, anchorId: taskId };
}

/**
 * A card toggled; with `range` every card between the anchor and it (in
 * its column's order) is added, unless the anchor is not in that column.
 */
export function toggleTaskSelected(
  state: SelectionState,
  taskId: string,
  columnIds: readonly string[],
  range: boolean,
): SelectionState {
  if (!range || !columnIds.includes(taskId)) return plainToggle(state, taskId);
  const anchor = state.anchorId === null ? -1 : columnIds.indexOf(state.anchorId);
  const target = columnIds.indexOf(taskId);
  const added = anchor < 0 ? [taskId] : columnIds.slice(Math.min(anchor, target), Math.max(anchor, target) + 1);
  const selected = [...state.selectedIds, ...added.filter((id) => !state.selectedIds.includes(id))];
  return { selectedIds: selected, multiSelectActive: true, anchorId: taskId };
}

/** All of a column's cards in, or all out when they are all in already. */
export function toggleColumnSelected(state: SelectionState, ids: readonly string[]): SelectionState {
  if (ids.length === 0) return state;
  const allIn = ids.every((id) => state.selectedIds.includes(id));
  const selected = allIn
    ? state.selectedIds.filter((id) => !ids.includes(id))
    : [...state.selectedIds, ...ids.filter((id) => !state.selectedIds.includes(id))];
  return { selectedIds: selected, multiSelectActive: true, anchorId: ids[ids.length - 1] };
}

/** Keeps only the cards still shown, in their order. */
export function keepVisible(state: SelectionState, visibleIds: ReadonlySet<string>): SelectionState {
  const selected = state.selectedIds.filter((id) => visibleIds.has(id));
  if (selected.length === state.selectedIds.length) return state;
  const anchorId = state.anchorId !== null && visibleIds.has(state.anchorId) ? state.anchorId : null;
  return { ...state, selectedIds: selected, anchorId };
}

/** On Linux the Super key is the desktop's, so Ctrl picks cards as Meta does. */
export function isSelectModifier(event: { metaKey: boolean; ctrlKey: boolean }): boolean {
  return event.metaKey || event.ctrlKey;
}
