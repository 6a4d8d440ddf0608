import { describe, expect, it, vi } from "vitest";
import { FakeNativeStore, installFakeShell } from "@/test/fakeShell";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import type { BoardProject, BoardTask } from "../api";

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));

const { cleanupPlan } = await import("./gitCleanup");

const PROJECT = { id: "p1", name: "Sito", git_enabled: true, git_conventions_enabled: false } as BoardProject;
const TASK = { id: "t1", name: "Login", project_id: "p1", git_branch: "feature/login-t1" } as unknown as BoardTask;

describe("cleanupPlan", () => {
  it("cleans up in the folder the signed-in user set for the project", async () => {
    const store = new FakeNativeStore();
    store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));
    const fake = installFakeShell("main", store);
    await loadPersistentStore();
    fake.handle("git_fennick_tree", () => ({ defaultBranch: "main", branches: [], remoteBranches: [] }));
    await expect(cleanupPlan([[TASK]], [PROJECT])).resolves.toEqual([
      { folder: "/repo", worktreeTaskIds: ["t1"], branches: ["feature/login-t1"] },
    ]);
  });
});
