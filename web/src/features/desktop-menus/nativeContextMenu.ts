import { closeResource, createPageMenu, popUpPageMenu } from "./api";

export type PredefinedEditItem = {
  item: "Undo" | "Redo" | "Cut" | "Copy" | "Paste" | "SelectAll" | "Separator";
  text?: string;
};

/** An item the user can choose; `action` gets the item's own id, or its native id without one. */
export type ActionItem = {
  id?: string;
  text: string;
  enabled?: boolean;
  checked?: boolean;
  action?: (id: string) => void;
};

export type SubmenuItem = { id?: string; text: string; items: NativeContextItem[] };

export type NativeContextItem = PredefinedEditItem | ActionItem | SubmenuItem;

/** What the shell's "menu.new" takes: the same items, with native ids and without actions. */
export type PreparedItem =
  PredefinedEditItem | Omit<ActionItem, "action"> | { id: string; text: string; items: PreparedItem[] };

export type ActionRegistry = Map<string, () => void>;

// Chosen items come back as "native-menu" to every window; this token in
// their ids lets only the page that made the menu act on them.
const PAGE_TOKEN = crypto.randomUUID();

const state = {
  openMenu: null as number | null,
  sequence: 0,
  registry: new Map() as ActionRegistry,
};

function nativeItemId(sequence: number, path: string): string {
  return `native-context:${PAGE_TOKEN}:${sequence}:${path}`;
}

function isPredefined(item: NativeContextItem): item is PredefinedEditItem {
  return "item" in item;
}

function isSubmenu(item: NativeContextItem): item is SubmenuItem {
  return "items" in item;
}

/** Gives every item but the predefined ones a native id, and moves the actions into `registry`. */
export function prepareNativeMenuItems(
  items: readonly NativeContextItem[],
  sequence: number,
  registry: ActionRegistry,
  path: string,
): PreparedItem[] {
  return items.map((item, index) => {
    if (isPredefined(item)) return item;
    const itemPath = `${path}:${index}`;
    const nativeId = nativeItemId(sequence, itemPath);
    if (isSubmenu(item)) {
      return { id: nativeId, text: item.text, items: prepareNativeMenuItems(item.items, sequence, registry, itemPath) };
    }
    const { action, id, ...rest } = item;
    if (action) registry.set(nativeId, () => action(id ?? nativeId));
    return { ...rest, id: nativeId };
  });
}

async function closeMenuResource(rid: number): Promise<void> {
  // The menu may already be gone with its window; nothing is left to free then.
  await closeResource(rid).catch(() => undefined);
}

/**
 * Shows a native context menu at a logical point of this window, replacing
 * the one shown before. A show overtaken by a later show or close gives up
 * and frees whatever menu it made.
 */
export async function showNativeContextMenu(
  items: readonly NativeContextItem[],
  point: { x: number; y: number },
): Promise<void> {
  const sequence = ++state.sequence;
  state.registry = new Map();
  if (items.length === 0) return;
  const previous = state.openMenu;
  state.openMenu = null;
  if (previous !== null) await closeMenuResource(previous);
  if (state.sequence !== sequence) return;

  const registry: ActionRegistry = new Map();
  const rid = await createPageMenu(prepareNativeMenuItems(items, sequence, registry, "context"));
  if (state.sequence !== sequence) {
    await closeMenuResource(rid);
    return;
  }
  state.openMenu = rid;
  state.registry = registry;
  try {
    await popUpPageMenu(rid, point);
  } catch (failure) {
    if (state.openMenu === rid) {
      state.openMenu = null;
      state.registry = new Map();
    }
    await closeMenuResource(rid);
    throw failure;
  }
}

/** Closes this page's native context menu; its items no longer act. */
export async function closeNativeContextMenu(): Promise<void> {
  state.sequence += 1;
  state.registry = new Map();
  const open = state.openMenu;
  state.openMenu = null;
  if (open !== null) await closeMenuResource(open);
}

/** Runs the action of a chosen item of this page's menu, once; false for any other id. */
export function runNativeContextAction(id: string): boolean {
  const action = state.registry.get(id);
  if (!action) return false;
  state.registry = new Map();
  action();
  return true;
}
