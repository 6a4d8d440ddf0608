import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider, useLocale, type LocaleContextValue } from "@/platform/i18n/locale";
import { setCurrentLocale } from "@/platform/i18n/translator";
import { DesktopMenus } from "./components/DesktopMenus";
import { installMenuShellDouble, type MenuShellDouble } from "@/test/menuShellDouble";
import { NativeContextMenuHost, useNativeContextMenu } from "./useNativeContextMenu";

// The account context is a neighbour here: only who is signed in and the
// sign-out matter to the menus.
const auth = vi.hoisted(() => ({
  user: { id: "u1" } as { id: string } | null,
  hasAccountAccess: true,
  logout: async () => undefined,
}));
vi.mock("@/features/auth", () => ({ useAuth: () => auth }));

let locale: LocaleContextValue;
function LocaleHandle() {
  locale = useLocale();
  return null;
}

function CurrentPath() {
  const { pathname } = useLocation();
  return <output data-testid="path">{pathname}</output>;
}

function renderApp(path = "/users", extra?: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <LocaleProvider initialLocale="it">
        <LocaleHandle />
        <DesktopMenus />
        <CurrentPath />
        {extra}
      </LocaleProvider>
    </MemoryRouter>,
  );
}

const pushes = (shell: MenuShellDouble, command: string) => shell.calls.filter((call) => call.command === command);
const menuIdsOf = (items: unknown[]) =>
  items.map((item) => (item as { id?: string; item?: string }).id ?? (item as { item: string }).item);

async function listening(shell: MenuShellDouble) {
  await waitFor(() => {
    expect(shell.listenerCount("native-menu")).toBe(1);
    expect(shell.listenerCount("native-tray")).toBe(1);
  });
}

beforeEach(() => {
  auth.user = { id: "u1" };
  auth.hasAccountAccess = true;
  auth.logout = async () => undefined;
});
afterEach(() => setCurrentLocale("it"));

describe("the menu bar and tray in step with the page", () => {
  it("sends both texts at mount, with an idle tray, even while the native side refuses them", async () => {
    const shell = installMenuShellDouble();
    renderApp();
    await waitFor(() => expect(pushes(shell, "set_tray_status")).toHaveLength(1));
    const [labels] = pushes(shell, "set_native_menu_labels");
    expect(labels.args.labels).toMatchObject({
      newProject: "Nuovo progetto",
      board: "Board",
      logoutAccount: "Esci dall'account",
    });
    expect(Object.keys(labels.args.labels as object)).toHaveLength(25);
    expect(pushes(shell, "set_tray_status")[0].args).toMatchObject({ busy: false, projects: [] });
  });

  it("sends both again in the new language when the user switches it", async () => {
    const shell = installMenuShellDouble();
    renderApp();
    await waitFor(() => expect(pushes(shell, "set_tray_status")).toHaveLength(1));
    act(() => locale.setLocale("fr"));
    await waitFor(() => expect(pushes(shell, "set_tray_status")).toHaveLength(2));
    expect(pushes(shell, "set_native_menu_labels")).toHaveLength(2);
    expect(pushes(shell, "set_native_menu_labels")[1].args.labels).toMatchObject({
      newProject: "Nouveau projet",
      go: "Aller",
    });
    expect(pushes(shell, "set_tray_status")[1].args).toMatchObject({
      busy: false,
      projects: [],
      labels: { open: "Ouvrir Plinthwick Office", more: "+ {count} autres", projectFallback: "Projet" },
    });
  });

  it("goes where a menu click says, and signs out before showing the login page", async () => {
    const shell = installMenuShellDouble();
    const steps: string[] = [];
    auth.logout = async () => {
      steps.push(`logout on ${screen.getByTestId("path").textContent}`);
    };
    renderApp();
    await listening(shell);

    act(() => shell.choose("go-board"));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/kanban"));
    act(() => shell.choose("account-logout"));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/login"));
    expect(steps).toEqual(["logout on /kanban"]);
  });

  it("opens a project from the tray and brings the main window forward on tray-open", async () => {
    const shell = installMenuShellDouble();
    renderApp();
    await listening(shell);

    act(() => shell.deliver("native-tray", "tray-project:p1", "native"));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/projects/p1/overview"));
    act(() => shell.deliver("native-tray", "tray-open", "native"));
    await waitFor(() => expect(shell.operations.map((entry) => entry.operation)).toContain("window.setFocus"));
  });

  it("stops listening when unmounted", async () => {
    const shell = installMenuShellDouble();
    const view = renderApp();
    await listening(shell);
    view.unmount();
    expect(shell.listenerCount("native-menu")).toBe(0);
    expect(shell.listenerCount("native-tray")).toBe(0);
  });

  it("leaves everything to the main window in a tear-off board window", async () => {
    const shell = installMenuShellDouble("board-1");
    renderApp("/board-window");
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(event.defaultPrevented).toBe(false);
    expect(shell.calls).toEqual([]);
    expect(shell.listenerCount("native-menu")).toBe(0);
  });
});

describe("the native right-click menu", () => {
  it("replaces the web view's menu and acts on the chosen item once", async () => {
    const shell = installMenuShellDouble();
    renderApp("/dashboard");
    await listening(shell);

    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 12, clientY: 34 });
    screen.getByTestId("path").dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await waitFor(() => expect(shell.openMenus.size).toBe(1));
    const [rid, items] = [...shell.openMenus][0];
    expect(shell.operations.at(-1)).toEqual({ operation: "menu.popup", args: { rid, x: 12, y: 34 } });
    expect(items.map((item) => (item as { text?: string }).text)).not.toContain("Home");

    const boardItem = items.find((item) => (item as { text?: string }).text === "Board") as { id: string };
    act(() => shell.choose(boardItem.id));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/kanban"));
    // The same click reported again does nothing.
    act(() => shell.choose("go-users"));
    await waitFor(() => expect(screen.getByTestId("path").textContent).toBe("/users"));
    act(() => shell.choose(boardItem.id));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.getByTestId("path").textContent).toBe("/users");
  });

  it("lets a component show its own menu instead", async () => {
    const shell = installMenuShellDouble();
    const onSelect = vi.fn();
    function Column() {
      const { menu, close, triggerProps } = useNativeContextMenu<string>();
      return (
        <>
          <div data-testid="column" {...triggerProps("todo")} />
          <NativeContextMenuHost
            menu={menu}
            actions={[{ id: "rename", label: "Rinomina", onSelect }]}
            onClose={close}
          />
        </>
      );
    }
    renderApp("/kanban", <Column />);
    await listening(shell);

    fireEvent.contextMenu(screen.getByTestId("column"), { clientX: 5, clientY: 6 });
    await waitFor(() => expect(shell.openMenus.size).toBe(1));
    const [items] = [...shell.openMenus.values()];
    expect(items).toEqual([{ id: expect.stringMatching(/^native-context:.+:context:0$/), text: "Rinomina" }]);
    expect(shell.operations.filter((entry) => entry.operation === "menu.new")).toHaveLength(1);

    act(() => shell.choose((items[0] as { id: string }).id));
    expect(onSelect).toHaveBeenCalledOnce();
  });

  it("leaves a field inside a component's trigger to the edit menu", async () => {
    const shell = installMenuShellDouble();
    function Card() {
      const { menu, close, triggerProps } = useNativeContextMenu<string>();
      return (
        <div {...triggerProps("card")}>
          <input data-testid="title" />
          <NativeContextMenuHost menu={menu} actions={[{ id: "rename", label: "Rinomina" }]} onClose={close} />
        </div>
      );
    }
    renderApp("/kanban", <Card />);
    fireEvent.contextMenu(screen.getByTestId("title"));
    await waitFor(() => expect(shell.openMenus.size).toBe(1));
    expect(menuIdsOf([...shell.openMenus.values()][0])).toEqual([
      "Undo",
      "Redo",
      "Separator",
      "Cut",
      "Copy",
      "Paste",
      "SelectAll",
    ]);
  });

  it("opens a component's menu from the keyboard below the element", async () => {
    const shell = installMenuShellDouble();
    function Button() {
      const { menu, close, triggerProps } = useNativeContextMenu<null>();
      return (
        <>
          <button data-testid="button" {...triggerProps(null)} />
          <NativeContextMenuHost menu={menu} actions={[{ id: "open", label: "Apri" }]} onClose={close} />
        </>
      );
    }
    renderApp("/kanban", <Button />);
    const button = screen.getByTestId("button");
    vi.spyOn(button, "getBoundingClientRect").mockReturnValue({ left: 100, bottom: 140 } as DOMRect);
    fireEvent.keyDown(button, { key: "a" });
    fireEvent.keyDown(button, { key: "F10", shiftKey: true });
    await waitFor(() => expect(shell.operations.some((entry) => entry.operation === "menu.popup")).toBe(true));
    expect(shell.operations.find((entry) => entry.operation === "menu.popup")?.args).toMatchObject({ x: 100, y: 140 });
    expect(shell.operations.filter((entry) => entry.operation === "menu.new")).toHaveLength(1);
  });

  it("offers only the web site to someone not signed in", async () => {
    auth.user = null;
    const shell = installMenuShellDouble();
    renderApp("/login");
    fireEvent.contextMenu(document.body);
    await waitFor(() => expect(shell.openMenus.size).toBe(1));
    const [items] = [...shell.openMenus.values()];
    expect(menuIdsOf(items)).toEqual([expect.stringMatching(/^native-context:.+:context:0$/)]);
    expect(items[0]).toMatchObject({ text: "Sito Plinthwick" });
  });
});

describe("in a plain browser", () => {
  it("keeps the browser's own menu and sends nothing", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    renderApp("/users");
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(event.defaultPrevented).toBe(false);
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
