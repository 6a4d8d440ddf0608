import { afterEach, describe, expect, it, vi } from "vitest";
import type { DelegatedMergeRequest } from "@/features/git";
import type { DesktopRunnerEntry, PickerRequest } from "@/features/runners";

// The backend as the delegated merge meets it: the runners the test lists,
// the task's pinned runner, and merge requests settled with the test's answer.
const ME = "u-me";
const backend = {
  runners: [] as DesktopRunnerEntry[],
  grantsFail: false,
  pinned: null as string | null,
  requested: [] as string[],
  answer: { status: "done", message: "Unito" } as { status: string; message: string | null },
  moved: [] as string[],
};
const shown = { errors: [] as string[], conflicts: [] as string[] };

vi.mock("@/features/runners", async () => ({
  ...(await vi.importActual<typeof import("@/features/runners")>("@/features/runners")),
  loadRunGrantOwners: async () => {
    if (backend.grantsFail) throw new Error("Impossibile leggere i permessi");
    return ["u-bea"];
  },
  loadDesktopRunners: async () => backend.runners,
  loadTaskDesktopRunner: async () => backend.pinned,
  loadRunnerLabels: async (ids: string[]) => new Map(ids.map((id) => [id, `Portatile ${id}`])),
}));
vi.mock("@/features/tasks", () => ({
  moveTaskOnBoard: async ({ toColumn }: { toColumn: string }) => void backend.moved.push(toColumn),
}));
vi.mock("@/features/toasts", () => ({
  toast: {
    error: (text: string) => void shown.errors.push(text),
    success: () => undefined,
    info: () => undefined,
    loading: () => "loading",
    dismiss: () => undefined,
  },
}));
vi.mock("@/platform/backend", () => ({
  backendClient: {
    auth: {
      getSession: async () => ({ data: { session: { user: { id: "u-me" } } } }),
      onAuthStateChange: () => ({ data: { subscription: { unsubscribe: () => undefined } } }),
    },
  },
  callOfficeRpc: async () => null,
}));
vi.mock("../requests/requestCalls", () => ({
  requestDesktopMerge: async ({ runnerId }: { runnerId: string }) => {
    backend.requested.push(runnerId);
    return `merge-${runnerId}`;
  },
}));
vi.mock("../requests/watchRequest", () => ({
  watchRequestRow: (_watch: unknown, onChange: (change: unknown) => void) => {
    queueMicrotask(() => onChange(backend.answer));
    return () => undefined;
  },
}));
vi.mock("@/features/git", async () => ({
  ...(await vi.importActual<typeof import("@/features/git")>("@/features/git")),
  toastMergeConflict: (text: string) => void shown.conflicts.push(text),
}));

const { setRunnerPicker } = await import("@/features/runners");
const { delegateColumnMerge } = await import("./delegateColumnMerge");

function runner(id: string, owner = ME): DesktopRunnerEntry {
  return {
    id,
    user_id: owner,
    device_id: `${id}12345678`,
    label: "Computer",
    platform: "Linux",
    last_seen: new Date().toISOString(),
    isolation: "container",
    providers: [],
    project_ids: ["p1"],
    shared_account_ids: ["acc"],
    owner_name: owner === ME ? "" : "Bea",
  };
}

function request(extra: Partial<DelegatedMergeRequest> = {}): DelegatedMergeRequest {
  return {
    task: { id: "t1", name: "Note", project_id: "p1", git_base_branch: "main" } as DelegatedMergeRequest["task"],
    accountId: "acc",
    projectId: "p1",
    column: "rilascio",
    columns: { error: "errore" } as DelegatedMergeRequest["columns"],
    settings: { targetBranch: "main", deleteSource: false },
    ...extra,
  };
}

afterEach(() => {
  setRunnerPicker(null);
  Object.assign(backend, { runners: [], grantsFail: false, pinned: null, requested: [], moved: [] });
  backend.answer = { status: "done", message: "Unito" };
  shown.errors = [];
  shown.conflicts = [];
});

describe("a column merge sent to another computer", () => {
  it("asks which of the user's computers merges when several have the project, and sends it to the one picked", async () => {
    backend.runners = [runner("a"), runner("b"), runner("bea", "u-bea")];
    const asked: PickerRequest[] = [];
    setRunnerPicker(async (question) => {
      asked.push(question);
      return { kind: "runner", runner: question.runners[1] };
    });
    expect(await delegateColumnMerge(request())).toEqual({ outcome: "merged", message: "Unito" });
    // Only the user's own computers are offered, told apart, while a teammate's is left out.
    expect(asked).toHaveLength(1);
    expect(asked[0].reason).toBe("no-runtime");
    expect(asked[0].runners.map((entry) => [entry.id, entry.label, entry.ownerName])).toEqual([
      ["a", "Computer · Linux · a123", "Il tuo computer"],
      ["b", "Computer · Linux · b123", "Il tuo computer"],
    ]);
    expect(backend.requested).toEqual(["b"]);
  });

  it("reverts the move and sends nothing when the user closes the question", async () => {
    backend.runners = [runner("a"), runner("b")];
    setRunnerPicker(async () => null);
    expect((await delegateColumnMerge(request())).outcome).toBe("reverted");
    expect(backend.requested).toEqual([]);
    expect(shown.errors).toEqual([]);
  });

  it("uses the pinned computer without asking, and names it when it is off", async () => {
    backend.runners = [runner("a"), runner("b")];
    setRunnerPicker(async () => {
      throw new Error("not asked");
    });
    backend.pinned = "b";
    expect((await delegateColumnMerge(request())).outcome).toBe("merged");
    expect(backend.requested).toEqual(["b"]);

    backend.pinned = "gone";
    expect(await delegateColumnMerge(request())).toEqual({
      outcome: "blocked",
      message: "Portatile gone è spento. Ho messo la task in blocked.",
    });
    expect(backend.moved).toEqual(["errore"]);
    expect(shown.errors).toEqual(["Portatile gone è spento. Ho messo la task in blocked."]);
  });

  it.each([
    [
      "the runner's failure",
      () => (backend.answer = { status: "failed", message: "Branch sparito" }),
      "Branch sparito",
    ],
    [
      "a failure the runner did not word",
      () => (backend.answer = { status: "failed", message: null }),
      "Impossibile unire il branch su Computer",
    ],
    ["a failed read of the grants", () => (backend.grantsFail = true), "Impossibile leggere i permessi"],
    [
      "no computer with the project",
      () => (backend.runners = []),
      "Nessun computer connesso ha questo progetto configurato. Aprilo in Plinthwick Office sul PC dove c’è la cartella.",
    ],
  ])("shows %s and fails", async (_case, arrange, text) => {
    backend.runners = [runner("a")];
    arrange();
    expect(await delegateColumnMerge(request())).toMatchObject({ outcome: "failed", message: text });
    expect(shown.errors).toEqual([text]);
  });

  it("offers the resolution of a conflict towards the task's base", async () => {
    backend.runners = [runner("a")];
    const conflict = JSON.stringify({ source: "feature/note", target: "main", message: "CONFLICT (content)" });
    backend.answer = { status: "failed", message: `merge-conflict:${conflict}` };
    const onConflict = vi.fn(async () => undefined);
    const result = await delegateColumnMerge(request({ onConflict }));
    expect(result).toMatchObject({ outcome: "failed", message: "CONFLICT (content)" });
    expect(shown.conflicts).toEqual(["CONFLICT (content)"]);
    expect(shown.errors).toEqual([]);
    await result.resolveConflict?.();
    expect(onConflict).toHaveBeenCalledWith({ source: "feature/note", target: "main" });
  });
});
