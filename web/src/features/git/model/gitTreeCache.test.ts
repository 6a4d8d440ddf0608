import { describe, expect, it } from "vitest";
import { deferred, installFakeShell } from "@/test/fakeShell";
import type { GitTreeSnapshot } from "../api";
import {
  cachedGitTree,
  gitTreeError,
  invalidateGitTree,
  refreshGitTree,
  setCachedGitTree,
  settledGitTree,
} from "./gitTreeCache";

function tree(current: string, hasRemote = false, remoteError?: string): GitTreeSnapshot {
  return {
    defaultBranch: "main",
    current,
    hasRemote,
    remoteError,
    branches: [],
    remoteBranches: [],
    defaultBranchCommits: [],
  };
}

function treeReads(fake: ReturnType<typeof installFakeShell>) {
  return fake.calls.filter((call) => call.command === "git_fennick_tree").map((call) => call.args.fetchRemote);
}

describe("git tree cache", () => {
  it("reads a folder once for concurrent callers, and without a remote never fetches", async () => {
    const fake = installFakeShell();
    const answer = deferred<GitTreeSnapshot>();
    fake.handle("git_fennick_tree", () => answer.promise);
    const first = refreshGitTree("/once");
    const second = refreshGitTree("/once");
    expect(second).toBe(first);
    answer.resolve(tree("main"));
    await Promise.all([first, second]);
    expect(treeReads(fake)).toEqual([false]);
    expect(settledGitTree("/once")?.current).toBe("main");
    await refreshGitTree("/once", { minAgeMs: 15_000 });
    expect(treeReads(fake)).toEqual([false]);
  });

  it("reads again with a fetch when there is a remote, keeping the remote error beside the tree", async () => {
    const fake = installFakeShell();
    fake.handle("git_fennick_tree", (args) =>
      args.fetchRemote ? tree("fetched", true, "origin irraggiungibile") : tree("local", true),
    );
    await refreshGitTree("/remote");
    expect(treeReads(fake)).toEqual([false, true]);
    expect(cachedGitTree("/remote")?.current).toBe("fetched");
    expect(gitTreeError("/remote")).toBe("origin irraggiungibile");
    expect(settledGitTree("/remote")).toBeNull();
  });

  it("keeps a stored tree over a read that started before it, and reads anew after an invalidation", async () => {
    const fake = installFakeShell();
    const slow = deferred<GitTreeSnapshot>();
    fake.handle("git_fennick_tree", () => slow.promise);
    const running = refreshGitTree("/stored");
    setCachedGitTree("/stored", tree("after-merge"));
    slow.resolve(tree("stale"));
    await running;
    expect(cachedGitTree("/stored")?.current).toBe("after-merge");

    fake.handle("git_fennick_tree", () => tree("fresh"));
    await invalidateGitTree("/stored");
    expect(cachedGitTree("/stored")?.current).toBe("fresh");
  });

  it("keeps the host's refusal as the folder's error, and a fallback text for an empty one", async () => {
    const fake = installFakeShell();
    fake.handle("git_fennick_tree", () => {
      throw new Error("La cartella non è un repository Git: /plain");
    });
    await refreshGitTree("/plain");
    expect(gitTreeError("/plain")).toBe("La cartella non è un repository Git: /plain");
    fake.handle("git_fennick_tree", () => {
      throw "";
    });
    await refreshGitTree("/plain");
    expect(gitTreeError("/plain")).toBe("Impossibile leggere Plinthwick Tree");
  });
});
