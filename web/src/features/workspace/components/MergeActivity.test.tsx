import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { enqueueMerge } from "@/features/git";
import { LocaleProvider } from "@/platform/i18n/locale";
import { MergeActivity } from "./MergeActivity";

vi.mock("@/features/auth", () => ({ useAuth: () => ({ currentAccount: { id: "acc" } }) }));

const merge = (taskId: string, accountId: string, resolvable: boolean) =>
  enqueueMerge({ taskId, taskName: `Task ${taskId}`, accountId, projectId: "p1" }, async () => ({
    outcome: resolvable ? "failed" : "merged",
    message: resolvable ? "Conflitto in a.txt" : null,
    resolveConflict: resolvable ? async () => undefined : null,
  }));

describe("MergeActivity", () => {
  it("shows up only once a merge of the account offers conflict resolution, and lists the account's merges", async () => {
    render(
      <LocaleProvider>
        <MemoryRouter>
          <MergeActivity />
        </MemoryRouter>
      </LocaleProvider>,
    );
    await act(() => merge("t1", "acc", false));
    await act(() => merge("t2", "other", true));
    expect(screen.queryByRole("button", { name: "Task merges" })).toBeNull();

    await act(() => merge("t3", "acc", true));
    fireEvent.click(screen.getByRole("button", { name: "Task merges" }));
    const list = screen.getByRole("dialog", { name: "Task merges" });
    expect(list.textContent).toContain("Task t1");
    expect(list.textContent).toContain("Merge completed");
    expect(list.textContent).toContain("Conflitto in a.txt");
    expect(list.textContent).not.toContain("Task t2");
    expect(screen.getByRole("link", { name: "Task t3" }).getAttribute("href")).toBe("/projects/p1?task=t3");
    expect(screen.getByRole("button", { name: "Resolve conflicts" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Clear results" }));
    expect(screen.queryByRole("button", { name: "Task merges" })).toBeNull();
  });
});
