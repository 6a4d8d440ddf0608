import { describe, expect, it } from "vitest";
import { act, renderHook, waitFor } from "@testing-library/react";
import { deferred, installFakeShell } from "@/test/fakeShell";
import { useBranchSnapshot, useGitSnapshot } from "./snapshotPolling";

describe("snapshot polling", () => {
  it("fetches the remote only on the first branch read and turns a failure into an error snapshot", async () => {
    const fake = installFakeShell();
    fake.handle("git_branch_snapshot", () => {
      throw "branch sparito";
    });
    const { result } = renderHook(() => useBranchSnapshot("/repo", "feature/x", "main", true, "t1"));
    await waitFor(() => expect(result.current.snapshot).not.toBeNull());
    expect(result.current.snapshot).toEqual({
      branch: "feature/x",
      base: "main",
      files: [],
      diff: "",
      error: "branch sparito",
    });
    await act(() => result.current.refresh({ silent: true }));
    expect(fake.calls.map((call) => call.args.fetchRemote)).toEqual([true, false]);
  });

  it("keeps the newer answer when two reads come back in reverse order", async () => {
    const fake = installFakeShell();
    const answers = [deferred(), deferred()];
    let call = 0;
    fake.handle("git_snapshot", () => answers[call++].promise);
    const { result } = renderHook(() => useGitSnapshot("/repo", true));
    await waitFor(() => expect(call).toBe(1));
    let second!: Promise<void>;
    act(() => {
      second = result.current.refresh();
    });
    await waitFor(() => expect(call).toBe(2));
    await act(async () => {
      answers[1].resolve({ files: [], diff: "", head: "new" });
      await second;
    });
    await act(async () => {
      answers[0].resolve({ files: [], diff: "", head: "old" });
    });
    expect(result.current.snapshot?.head).toBe("new");
    expect(result.current.loading).toBe(false);
  });

  it("reads nothing without a folder", () => {
    const fake = installFakeShell();
    const { result } = renderHook(() => useGitSnapshot("  ", true));
    expect(result.current.snapshot).toBeNull();
    expect(fake.calls).toEqual([]);
  });
});
