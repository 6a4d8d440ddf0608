import { useCallback, useEffect, useState } from "react";
import {
  EMPTY_SELECTION,
  keepVisible,
  toggleColumnSelected,
  toggleTaskSelected,
  type SelectionState,
} from "../model/selection";

/** The cards picked for a batch; Escape drops them and leaves multi-selection. */
export function useBoardSelection(visibleIds: readonly string[]) {
  const [state, setState] = useState<SelectionState>(EMPTY_SELECTION);
  const visibleKey = visibleIds.join(",");

  useEffect(() => {
    const visible = new Set(visibleKey ? visibleKey.split(",") : []);
    setState((current) => keepVisible(current, visible));
  }, [visibleKey]);

  const exitMultiSelect = useCallback(() => setState(EMPTY_SELECTION), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") exitMultiSelect();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [exitMultiSelect]);

  return {
    selectedIds: state.selectedIds,
    multiSelectActive: state.multiSelectActive,
    enterMultiSelect: useCallback(() => setState((current) => ({ ...current, multiSelectActive: true })), []),
    exitMultiSelect,
    clearSelection: useCallback(() => setState((current) => ({ ...current, selectedIds: [], anchorId: null })), []),
    toggleTaskSelected: useCallback(
      (taskId: string, columnIds: readonly string[], range: boolean) =>
        setState((current) => toggleTaskSelected(current, taskId, columnIds, range)),
      [],
    ),
    toggleColumnSelected: useCallback(
      (ids: readonly string[]) => setState((current) => toggleColumnSelected(current, ids)),
      [],
    ),
  };
}
