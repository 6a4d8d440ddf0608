import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import {
  expandedAbove,
  familyParentIds,
  toggleCompact,
  toggleFamily,
  type FamilyFolding,
  type FamilyTask,
} from "../model/columnRows";

const TYPING_TARGETS =
  "input, textarea, select, [contenteditable='true'], [role='textbox'], [role='dialog'], [role='menu']";

const UNFOLDED: FamilyFolding = { collapsed: new Set(), beforeCompact: null };

/**
 * The folded families of a board and its compact mode. Alt+C, away from
 * text fields and dialogs, folds every parent and draws the cards in
 * their small form; again, the families fold as they were. A selected
 * task always has its families open.
 */
export function useFamilyFolding(
  board: RefObject<HTMLElement | null>,
  catalog: ReadonlyMap<string, FamilyTask>,
  selectedTaskId: string | null,
) {
  const [folding, setFolding] = useState(UNFOLDED);
  const catalogRef = useRef(catalog);
  catalogRef.current = catalog;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.repeat || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.code !== "KeyC") return;
      if ((event.target as Element | null)?.closest?.(TYPING_TARGETS)) return;
      event.preventDefault();
      setFolding((current) => toggleCompact(current, familyParentIds(catalogRef.current.values())));
      requestAnimationFrame(() =>
        board.current?.querySelector<HTMLElement>("[data-card-id], [data-family-context]")?.focus(),
      );
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [board]);

  useEffect(() => {
    if (!selectedTaskId) return;
    setFolding((current) => {
      const collapsed = expandedAbove(current.collapsed, selectedTaskId, catalogRef.current);
      return collapsed === current.collapsed ? current : { ...current, collapsed };
    });
  }, [selectedTaskId]);

  const toggle = useCallback((parentId: string) => setFolding((current) => toggleFamily(current, parentId)), []);
  return { compact: folding.beforeCompact !== null, collapsed: folding.collapsed, toggleFamily: toggle };
}
