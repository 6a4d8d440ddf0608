import { afterEach, describe, expect, it, vi } from "vitest";
import { installMenuShellDouble } from "@/test/menuShellDouble";
import {
  closeNativeContextMenu,
  prepareNativeMenuItems,
  runNativeContextAction,
  showNativeContextMenu,
  type ActionRegistry,
  type NativeContextItem,
} from "./nativeContextMenu";
import { toNativeContextItems } from "./useNativeContextMenu";

const NATIVE_ID = /^native-context:([0-9a-f-]{36}):(\d+):(.+)$/;

function idsOf(items: unknown[]): string[] {
  return items.flatMap((item) => {
    const { id, items: children } = item as { id?: string; items?: unknown[] };
    return [...(id ? [id] : []), ...(children ? idsOf(children) : [])];
  });
}

afterEach(async () => {
  if (window.__PLINTHWICK_SHELL__) await closeNativeContextMenu();
});

describe("preparing native items", () => {
  it("gives every level its path, keeps edit items and moves actions to the registry", () => {
    const chosen: string[] = [];
    const registry: ActionRegistry = new Map();
    const items: NativeContextItem[] = [
      { item: "Copy", text: "Copia" },
      { id: "mine", text: "With an id", action: (id) => chosen.push(id) },
      { text: "Columns", items: [{ text: "Without an id", action: (id) => chosen.push(id) }, { item: "Separator" }] },
    ];
    const prepared = prepareNativeMenuItems(items, 7, registry, "context");

    const token = NATIVE_ID.exec(idsOf(prepared)[0])![1];
    expect(prepared).toEqual([
      { item: "Copy", text: "Copia" },
      { id: `native-context:${token}:7:context:1`, text: "With an id" },
      {
        id: `native-context:${token}:7:context:2`,
        text: "Columns",
        items: [{ id: `native-context:${token}:7:context:2:0`, text: "Without an id" }, { item: "Separator" }],
      },
    ]);
    expect([...registry.keys()]).toEqual([
      `native-context:${token}:7:context:1`,
      `native-context:${token}:7:context:2:0`,
    ]);
    for (const action of registry.values()) action();
    expect(chosen).toEqual(["mine", `native-context:${token}:7:context:2:0`]);
  });

  it("makes component entries into items whose ids carry their path", () => {
    const onSelect = vi.fn();
    expect(
      toNativeContextItems([
        { id: "rename", label: "Rinomina", onSelect },
        { id: "move", label: "Sposta", children: [{ id: "left", label: "A sinistra", onSelect }] },
      ]),
    ).toEqual([
      { id: "context:rename", text: "Rinomina", action: onSelect },
      { text: "Sposta", items: [{ id: "context:move:left", text: "A sinistra", action: onSelect }] },
    ]);
  });
});

describe("showing a native context menu", () => {
  it("pops it up where asked and runs a chosen action exactly once", async () => {
    const shell = installMenuShellDouble();
    const action = vi.fn();
    await showNativeContextMenu([{ id: "context:rename", text: "Rinomina", action }], { x: 40, y: 60 });

    const [rid, items] = [...shell.openMenus][0];
    expect(shell.operations.at(-1)).toEqual({ operation: "menu.popup", args: { rid, x: 40, y: 60 } });
    const [nativeId] = idsOf(items);
    expect(runNativeContextAction(nativeId)).toBe(true);
    expect(runNativeContextAction(nativeId)).toBe(false);
    expect(action).toHaveBeenCalledExactlyOnceWith("context:rename");
  });

  it("ignores another page's ids and the application menu's", async () => {
    const shell = installMenuShellDouble();
    const action = vi.fn();
    await showNativeContextMenu([{ text: "Rinomina", action }], { x: 0, y: 0 });
    const [nativeId] = idsOf([...shell.openMenus.values()][0]);
    const otherPage = nativeId.replace(NATIVE_ID.exec(nativeId)![1], crypto.randomUUID());
    expect(runNativeContextAction(otherPage)).toBe(false);
    expect(runNativeContextAction("go-board")).toBe(false);
    expect(action).not.toHaveBeenCalled();
    expect(runNativeContextAction(nativeId)).toBe(true);
  });

  it("replaces the menu shown before, whose items stop acting", async () => {
    const shell = installMenuShellDouble();
    const first = vi.fn();
    await showNativeContextMenu([{ text: "Uno", action: first }], { x: 0, y: 0 });
    const [firstRid, firstItems] = [...shell.openMenus][0];
    await showNativeContextMenu([{ text: "Due", action: vi.fn() }], { x: 0, y: 0 });

    expect(shell.openMenus.has(firstRid)).toBe(false);
    expect(shell.openMenus.size).toBe(1);
    expect(runNativeContextAction(idsOf(firstItems)[0])).toBe(false);
    expect(first).not.toHaveBeenCalled();
  });

  it("frees the menu a show overtaken by a later close had made, and never pops it up", async () => {
    const shell = installMenuShellDouble();
    const release = shell.hold("menu.new");
    const showing = showNativeContextMenu([{ text: "Tardi", action: vi.fn() }], { x: 0, y: 0 });
    await closeNativeContextMenu();
    release();
    await showing;

    expect(shell.operations.map((entry) => entry.operation)).toEqual(["menu.new", "resources.close"]);
    expect(shell.openMenus.size).toBe(0);
  });

  it("frees the menu and forgets its actions when the pop-up fails", async () => {
    const shell = installMenuShellDouble();
    shell.fail("menu.popup", "Finestra main non trovata.");
    await expect(showNativeContextMenu([{ text: "Uno", action: vi.fn() }], { x: 0, y: 0 })).rejects.toThrow(
      "Finestra main non trovata.",
    );
    const [newMenu] = shell.operations;
    expect(shell.openMenus.size).toBe(0);
    expect(shell.operations.at(-1)?.operation).toBe("resources.close");
    expect(runNativeContextAction(idsOf(newMenu.args.items as unknown[])[0])).toBe(false);
  });

  it("shows nothing for an empty menu, and closing frees the open one", async () => {
    const shell = installMenuShellDouble();
    await showNativeContextMenu([], { x: 0, y: 0 });
    expect(shell.operations).toEqual([]);

    await showNativeContextMenu([{ text: "Uno", action: vi.fn() }], { x: 0, y: 0 });
    await closeNativeContextMenu();
    expect(shell.openMenus.size).toBe(0);
  });
});
