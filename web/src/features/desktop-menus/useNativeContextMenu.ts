import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { isDesktopApp } from "@/platform/shell/desktop";
import { editableContextTarget, elementOfTarget } from "./editContextMenu";
import { showNativeContextMenu, type NativeContextItem } from "./nativeContextMenu";

/** A context-menu entry as components describe it. */
export type ContextMenuAction = {
  id: string;
  label: string;
  onSelect?: () => void;
  children?: ContextMenuAction[];
};

/** A request to show a component's menu: what it is about, and where. */
export type ContextMenuRequest<C> = { context: C; x: number; y: number; target: Element };

/** The components' entries as native items, ids prefixed by their path. */
export function toNativeContextItems(actions: readonly ContextMenuAction[], path = "context"): NativeContextItem[] {
  return actions.map((action) =>
    action.children
      ? { text: action.label, items: toNativeContextItems(action.children, `${path}:${action.id}`) }
      : { id: `${path}:${action.id}`, text: action.label, action: action.onSelect },
  );
}

function wantsMenu(event: MouseEvent | KeyboardEvent): boolean {
  return isDesktopApp() && !event.defaultPrevented && editableContextTarget(elementOfTarget(event.target)) === null;
}

function isMenuKey(event: KeyboardEvent): boolean {
  return event.key === "ContextMenu" || (event.shiftKey && event.key === "F10");
}

/**
 * A component's own native context menu: spread `triggerProps(context)` on
 * the trigger element and render `NativeContextMenuHost` with `menu`.
 */
export function useNativeContextMenu<C>() {
  const [menu, setMenu] = useState<ContextMenuRequest<C> | null>(null);
  const close = useCallback(() => setMenu(null), []);

  const triggerProps = useCallback(
    (context: C) => ({
      onContextMenu: (event: MouseEvent<Element>) => {
        if (!wantsMenu(event)) return;
        event.preventDefault();
        event.stopPropagation();
        const rect = event.currentTarget.getBoundingClientRect();
        setMenu({
          context,
          x: event.clientX || rect.left,
          y: event.clientY || rect.bottom,
          target: event.currentTarget,
        });
      },
      onKeyDown: (event: KeyboardEvent<Element>) => {
        if (!wantsMenu(event) || !isMenuKey(event)) return;
        event.preventDefault();
        event.stopPropagation();
        const rect = event.currentTarget.getBoundingClientRect();
        setMenu({ context, x: rect.left, y: rect.bottom, target: event.currentTarget });
      },
    }),
    [],
  );

  return { menu, close, triggerProps };
}

export type NativeContextMenuHostProps<C> = {
  menu: ContextMenuRequest<C> | null;
  actions: readonly ContextMenuAction[];
  onClose: () => void;
};

/** Shows each new menu request natively, once. */
export function useShowNativeContextMenu<C>(
  menu: ContextMenuRequest<C> | null,
  actions: readonly ContextMenuAction[],
  onClose: () => void,
): void {
  const shown = useRef<ContextMenuRequest<C> | null>(null);
  const latest = useRef({ actions, onClose });
  latest.current = { actions, onClose };

  useEffect(() => {
    if (!menu || menu === shown.current || !isDesktopApp()) return;
    shown.current = menu;
    const items = toNativeContextItems(latest.current.actions);
    latest.current.onClose();
    showNativeContextMenu(items, { x: menu.x, y: menu.y }).catch((failure: unknown) =>
      console.error("Apertura menu contestuale nativo:", failure),
    );
  }, [menu]);
}

/** Shows each new menu request natively, once; renders nothing. */
export function NativeContextMenuHost<C>({ menu, actions, onClose }: NativeContextMenuHostProps<C>) {
  useShowNativeContextMenu(menu, actions, onClose);
  return null;
}
