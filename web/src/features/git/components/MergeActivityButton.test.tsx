import { fireEvent, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";

const toasts = { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() };
vi.mock("@/features/toasts", () => ({ toast: toasts }));

const { MergeActivityButton } = await import("./MergeActivityButton");
const { enqueueMerge } = await import("../flows/mergeQueue");

const entry = (taskId: string, accountId = "acc") => ({
  taskId,
  taskName: `Task ${taskId}`,
  accountId,
  projectId: "p1",
});

describe("merge activity", () => {
  it("appears once a merge of the account offers the resolution, lists every merge and clears the finished ones", async () => {
    render(
      <MemoryRouter>
        <MergeActivityButton accountId="acc" />
      </MemoryRouter>,
    );
    let releaseWaiting: () => void = () => undefined;
    const waiting = new Promise<void>((resolve) => (releaseWaiting = resolve));
    await enqueueMerge(entry("merged"), async () => ({ outcome: "merged", message: "Unita in main" }));
    await enqueueMerge(entry("other", "other-acc"), async () => ({
      outcome: "failed",
      resolveConflict: async () => undefined,
    }));
    expect(screen.queryByRole("button", { name: "Unioni task" })).toBeNull();

    const resolve = vi.fn().mockRejectedValue(new Error("agente non disponibile"));
    await enqueueMerge(entry("conflict"), async () => ({
      outcome: "failed",
      message: "CONFLICT (content): notes.txt",
      resolveConflict: resolve,
    }));
    const later = enqueueMerge(entry("queued"), async () => {
      await waiting;
      return { outcome: "skipped" };
    });

    fireEvent.click(await screen.findByRole("button", { name: "Unioni task" }));
    const dialog = await screen.findByRole("dialog", { name: "Unioni task" });
    const items = within(dialog).getAllByRole("listitem");
    expect(items.map((item) => item.getAttribute("data-task"))).toEqual(["queued", "conflict", "merged"]);
    expect(items[0].textContent).toMatch(/Unione in corso/);
    expect(items[1].textContent).toMatch(/Unione non riuscita.*CONFLICT \(content\): notes\.txt/);
    expect(items[2].textContent).toMatch(/Unione completata.*Unita in main/);
    expect(within(items[1]).getByRole("link", { name: "Task conflict" }).getAttribute("href")).toBe(
      "/projects/p1?task=conflict",
    );

    fireEvent.click(within(items[1]).getByRole("button", { name: "Risolvi conflitti" }));
    await vi.waitFor(() => expect(toasts.error).toHaveBeenCalledWith("agente non disponibile"));
    expect(resolve).toHaveBeenCalledOnce();

    fireEvent.click(within(dialog).getByRole("button", { name: "Cancella esiti" }));
    expect(screen.queryByRole("button", { name: "Unioni task" })).toBeNull();
    releaseWaiting();
    await later;
  });
});
