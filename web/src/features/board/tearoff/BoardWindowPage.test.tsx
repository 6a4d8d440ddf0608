import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { NativeContextMenuHost, useNativeContextMenu } from "@/features/desktop-menus";
import { LocaleProvider } from "@/platform/i18n/locale";
import { openBoardWindow } from "@/test/boardWindows";
import { BoardWindowPage } from "./BoardWindowPage";
import { GLOBAL_BOARD } from "./boardWindowsState";

const auth = vi.hoisted(() => ({ user: { id: "u1" }, currentAccount: { id: "a1" } }));
vi.mock("@/features/auth", () => ({ useAuth: () => auth }));

const WINDOW = "board-1";

/** A tear-off window that already shows the global board. */
function openGlobalBoardWindow() {
  return openBoardWindow(WINDOW, [GLOBAL_BOARD], { userId: "u1", accountId: "a1" });
}

function Card({ onOpen }: { onOpen(): void }) {
  const { menu, close, triggerProps } = useNativeContextMenu<string>();
  return (
    <div data-testid="card" {...triggerProps("t1")}>
      <NativeContextMenuHost menu={menu} actions={[{ id: "open", label: "Apri", onSelect: onOpen }]} onClose={close} />
    </div>
  );
}

describe("native context menus in a tear-off board window", () => {
  it("runs the chosen item of a card's menu once, and leaves application menu ids alone", async () => {
    const shell = await openGlobalBoardWindow();
    const onOpen = vi.fn();
    render(
      <LocaleProvider initialLocale="it">
        <BoardWindowPage renderBoard={() => <Card onOpen={onOpen} />} />
      </LocaleProvider>,
    );
    await waitFor(() => expect(shell.listenerCount("native-menu")).toBe(1));

    fireEvent.contextMenu(await screen.findByTestId("card"), { clientX: 5, clientY: 6 });
    await waitFor(() => expect(shell.openMenus.size).toBe(1));
    const [[item]] = [...shell.openMenus.values()] as Array<Array<{ id: string }>>;
    act(() => shell.choose(item.id));
    act(() => shell.choose(item.id));
    expect(onOpen).toHaveBeenCalledOnce();

    const before = window.location.href;
    act(() => shell.choose("go-dashboard"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(window.location.href).toBe(before);
  });
});
