import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { installMenuShellDouble, type MenuShellDouble } from "@/test/menuShellDouble";
import { runNativeContextAction } from "./nativeContextMenu";
import { useTobbinContextMenu } from "./useTobbinContextMenu";

const toasts = vi.hoisted(() => ({ error: vi.fn() }));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

function PersonaButton({ unread }: { unread: number }) {
  return (
    <button type="button" {...useTobbinContextMenu("open", unread)}>
      Tobbin
    </button>
  );
}

/** Opens the button's native menu and chooses its one item. */
async function chooseOpen(shell: MenuShellDouble, unread: number) {
  render(
    <LocaleProvider initialLocale="it">
      <PersonaButton unread={unread} />
    </LocaleProvider>,
  );
  fireEvent.contextMenu(screen.getByRole("button"), { clientX: 10, clientY: 20 });
  await waitFor(() => expect(shell.openMenus.size).toBe(1));
  const [items] = [...shell.openMenus.values()] as Array<Array<{ id: string; text: string }>>;
  expect(items.map((item) => item.text)).toEqual(["Apri Tobbin"]);
  act(() => void runNativeContextAction(items[0].id));
}

const chatRequests = (shell: MenuShellDouble) =>
  shell.calls.filter((call) => call.command === "open_tobbin_chat").map((call) => call.args.scope);

describe("the persona button's context menu", () => {
  it.each([
    { unread: 0, view: "chat" },
    { unread: 3, view: "updates" },
  ])("opens the persona's chat on $view with $unread unread updates", async ({ unread, view }) => {
    const shell = installMenuShellDouble();
    shell.handle("open_tobbin_chat", () => null);
    await chooseOpen(shell, unread);
    await waitFor(() => expect(chatRequests(shell)).toEqual([{ view }]));
    expect(toasts.error).not.toHaveBeenCalled();
  });

  it("tells when the persona window cannot be asked", async () => {
    const shell = installMenuShellDouble();
    shell.handle("open_tobbin_chat", () => {
      throw new Error("finestra assente");
    });
    await chooseOpen(shell, 0);
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Impossibile aprire Tobbin: finestra assente"));
  });
});
