import { render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, it } from "vitest";
import { installMenuShellDouble } from "@/test/menuShellDouble";
import { MainWindowOpenRequests, OPEN_IN_MAIN_WINDOW_EVENT } from "./mainWindowPaths";

function Address() {
  const { pathname, search } = useLocation();
  return <p data-testid="address">{pathname + search}</p>;
}

async function openWindow(label: string) {
  const shell = installMenuShellDouble(label);
  render(
    <MemoryRouter initialEntries={["/dashboard"]}>
      <MainWindowOpenRequests />
      <Address />
    </MemoryRouter>,
  );
  return shell;
}

const address = () => screen.getByTestId("address").textContent;

describe("pages a board window opens in the main window", () => {
  it("shows an in-app path there and brings the main window forward", async () => {
    const shell = await openWindow("main");
    await waitFor(() => expect(shell.listenerCount(OPEN_IN_MAIN_WINDOW_EVENT)).toBe(1));
    shell.deliver(OPEN_IN_MAIN_WINDOW_EVENT, "/projects/p1/git", "board-1");
    await waitFor(() => expect(address()).toBe("/projects/p1/git"));
    await waitFor(() =>
      expect(shell.operations).toContainEqual({ operation: "window.setFocus", args: { label: "main" } }),
    );
  });

  it.each([
    ["an address outside the application", "https://example.test/projects"],
    ["a protocol-relative address", "//example.test/projects"],
    ["a script", "javascript:alert(1)"],
    ["no text", { path: "/projects/p1" }],
  ])("ignores %s", async (_case, payload) => {
    const shell = await openWindow("main");
    await waitFor(() => expect(shell.listenerCount(OPEN_IN_MAIN_WINDOW_EVENT)).toBe(1));
    shell.deliver(OPEN_IN_MAIN_WINDOW_EVENT, payload, "board-1");
    // A sound request after it is the only one followed.
    shell.deliver(OPEN_IN_MAIN_WINDOW_EVENT, "/projects/p1", "board-1");
    const focused = () => shell.operations.filter(({ operation }) => operation === "window.setFocus");
    await waitFor(() => expect(focused()).not.toEqual([]));
    expect(focused()).toHaveLength(1);
    expect(address()).toBe("/projects/p1");
  });

  it("is not listened to by a board window", async () => {
    const shell = await openWindow("board-1");
    await Promise.resolve();
    expect(shell.listenerCount(OPEN_IN_MAIN_WINDOW_EVENT)).toBe(0);
  });
});
