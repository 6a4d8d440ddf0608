import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { installFakeShell } from "@/test/fakeShell";
import { projectLocalPaths } from "@/features/project-settings";
import { MissingFolderNotice } from "./MissingFolderNotice";

const shell = vi.hoisted(() => ({ desktop: true }));
vi.mock("@/platform/shell/desktop", async (original) => ({
  ...(await original<typeof import("@/platform/shell/desktop")>()),
  isDesktopApp: () => shell.desktop,
}));
vi.mock("@/features/auth", () => ({ useAuth: () => ({ user: { id: "u1" } }) }));

const TITLE = "Cartella di progetto non impostata";

function openPage(projectId: string) {
  render(<MissingFolderNotice projectId={projectId} />);
  act(() => void vi.advanceTimersByTime(1000));
}

describe("missing folder notice", () => {
  beforeEach(async () => {
    installFakeShell();
    await loadPersistentStore();
    vi.useFakeTimers();
    shell.desktop = true;
  });
  afterEach(() => vi.useRealTimers());

  it("shows a second after a project without folder opens, until it is dismissed", () => {
    render(<MissingFolderNotice projectId="p1" />);
    act(() => void vi.advanceTimersByTime(900));
    expect(screen.queryByText(TITLE)).toBeNull();
    act(() => void vi.advanceTimersByTime(100));
    fireEvent.click(screen.getByRole("button", { name: "Prosegui comunque" }));
    expect(screen.queryByText(TITLE)).toBeNull();
  });

  it("stays away where the folder is set, and in a browser", async () => {
    await act(() => writePersistedSetting(projectLocalPaths, { p2: "/home/ada/sito" }, "u1"));
    openPage("p2");
    expect(screen.queryByText(TITLE)).toBeNull();
    shell.desktop = false;
    openPage("p3");
    expect(screen.queryByText(TITLE)).toBeNull();
  });
});
