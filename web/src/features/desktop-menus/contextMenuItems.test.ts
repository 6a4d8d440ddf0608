import { describe, expect, it, vi } from "vitest";
import { appContextMenuItems, type AppContextMenuContext } from "./appContextMenu";
import { editableContextTarget } from "./editContextMenu";
import type { ActionItem, NativeContextItem } from "./nativeContextMenu";

function contextFor(pathname: string, authenticated = true): AppContextMenuContext {
  return {
    authenticated,
    pathname,
    actions: { navigate: vi.fn(), logout: vi.fn(async () => undefined), openExternalUrl: vi.fn(async () => undefined) },
  };
}

function rightClickOn(target: EventTarget): MouseEvent {
  const event = new MouseEvent("contextmenu", { bubbles: true, clientX: 10, clientY: 20 });
  Object.defineProperty(event, "target", { value: target });
  return event;
}

function mount(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body.querySelector("[data-target]") ?? document.body;
}

/** Predefined items by kind, action items by id, separators as "-". */
function shapeOf(items: NativeContextItem[]): string[] {
  return items.map((item) =>
    "item" in item ? (item.item === "Separator" ? "-" : item.item) : ((item as ActionItem).id ?? "?"),
  );
}

describe("the page's right-click menu", () => {
  it.each([
    ["a text field", `<input data-target type="text">`, ["Undo", "Redo", "-", "Cut", "Copy", "Paste", "SelectAll"]],
    ["a password field", `<input data-target type="password">`, ["Undo", "Redo", "-", "Paste", "SelectAll"]],
    ["a read-only field", `<input data-target readonly value="x">`, ["Copy", "SelectAll"]],
    ["a read-only textarea", `<textarea data-target readonly></textarea>`, ["Copy", "SelectAll"]],
    [
      "text inside a contenteditable",
      `<div contenteditable=""><b data-target>x</b></div>`,
      ["Undo", "Redo", "-", "Cut", "Copy", "Paste", "SelectAll"],
    ],
    [
      "a link inside a paragraph",
      `<p><a href="https://example.org/a"><span data-target>x</span></a></p>`,
      ["context:open-link"],
    ],
    [
      "plain page content",
      `<p data-target>x</p>`,
      [
        "context:file-new-project",
        "context:file-search-project",
        "-",
        "context:go-dashboard",
        "context:go-board",
        "context:go-gantt",
        "context:go-my-tasks",
        "context:go-archive",
        "-",
        "context:go-profile",
      ],
    ],
  ])("on %s", (_, html, expected) => {
    expect(shapeOf(appContextMenuItems(rightClickOn(mount(html)), contextFor("/users")))).toEqual(expected);
  });

  it("focuses the field it edits, with the texts of the current language", () => {
    const field = mount(`<input data-target type="search">`);
    const items = appContextMenuItems(rightClickOn(field), contextFor("/users"));
    expect(document.activeElement).toBe(field);
    expect(items[0]).toEqual({ item: "Undo", text: "Annulla" });
  });

  it.each([
    ["a disabled input", `<input data-target disabled>`],
    ["a checkbox", `<input data-target type="checkbox">`],
    ["a disabled textarea", `<textarea data-target disabled></textarea>`],
    ["contenteditable false", `<div contenteditable="false"><span data-target>x</span></div>`],
  ])("treats %s as page content", (_, html) => {
    expect(editableContextTarget(mount(html))).toBeNull();
  });

  it("leaves out the entry of the page already shown", () => {
    const on = (path: string) =>
      shapeOf(appContextMenuItems(rightClickOn(mount(`<p data-target></p>`)), contextFor(path)));
    expect(on("/dashboard")).not.toContain("context:go-dashboard");
    expect(on("/kanban")).not.toContain("context:go-board");
    expect(on("/kanban")).toContain("context:go-dashboard");
  });

  it("offers only the public web site when no one with an account is signed in", () => {
    const items = appContextMenuItems(rightClickOn(mount(`<p data-target></p>`)), contextFor("/login", false));
    expect(items).toEqual([expect.objectContaining({ id: "context:help-website", text: "Sito Plinthwick" })]);
  });

  it("offers only Copy on selected text outside a field, and the usual items beside it", () => {
    mount(`<p data-target>some <b>selected</b> words</p><p id="other">elsewhere</p>`);
    const paragraph = document.querySelector("[data-target]")!;
    document.getSelection()!.selectAllChildren(paragraph.querySelector("b")!);
    try {
      expect(appContextMenuItems(rightClickOn(paragraph), contextFor("/users"))).toEqual([
        { item: "Copy", text: "Copia" },
      ]);
      const beside = appContextMenuItems(rightClickOn(document.getElementById("other")!), contextFor("/users"));
      expect(shapeOf(beside)[0]).toBe("context:file-new-project");
    } finally {
      document.getSelection()!.removeAllRanges();
    }
  });

  it("follows a link of the page's own origin inside the page and opens others in the browser", () => {
    const context = contextFor("/users");
    const open = (href: string) => {
      const [item] = appContextMenuItems(
        rightClickOn(mount(`<a data-target href="${href}">x</a>`)),
        context,
      ) as ActionItem[];
      item.action?.(item.id!);
    };
    open(`${window.location.origin}/kanban?project=p1#card`);
    open("/gantt");
    open("https://example.org/docs");
    expect(context.actions.navigate).toHaveBeenNthCalledWith(1, "/kanban?project=p1#card");
    expect(context.actions.navigate).toHaveBeenNthCalledWith(2, "/gantt");
    expect(context.actions.openExternalUrl).toHaveBeenCalledExactlyOnceWith("https://example.org/docs");
  });

  it("treats links of other schemes as page content", () => {
    const items = appContextMenuItems(
      rightClickOn(mount(`<a data-target href="mailto:a@example.org">x</a>`)),
      contextFor("/users"),
    );
    expect(shapeOf(items)[0]).toBe("context:file-new-project");
  });
});
