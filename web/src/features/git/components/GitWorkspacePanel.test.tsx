import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { fakeTables, type Answer, type RecordedQuery } from "@/test/fakeBackend";
import { deferred, FakeNativeStore, installFakeShell, type FakeShell } from "@/test/fakeShell";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { ConfirmDialogHost } from "@/ui/confirm";
import { gitBranchRow } from "@/test/gitBranchRow";
import type { GitTreeSnapshot } from "../api";
import type { GitWorkspacePanelProps } from "./GitWorkspacePanel";

type RpcAnswer = { data: unknown; error: { message: string; code: string } | null };
const answeredRpc = async (..._args: unknown[]): Promise<RpcAnswer> => ({ data: null, error: null });
const rpc = vi.fn(answeredRpc);
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));
const toasts = { error: vi.fn(), warning: vi.fn(), success: vi.fn(), info: vi.fn() };
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: toasts }));

const { GitWorkspacePanel } = await import("./GitWorkspacePanel");
const { setCachedGitTree } = await import("../model/gitTreeCache");
const { markTaskFinished, markTaskRunning } = await import("@/features/agent-runtime");

const row = gitBranchRow;

const TREE: GitTreeSnapshot = {
  defaultBranch: "main",
  current: "main",
  hasRemote: true,
  branches: [
    row("main", { parent: null, current: true }),
    row("feature/login-t1", { ahead: 2, pushed: false }),
    row("feature/notes", { ahead: 1, aheadRemote: 1 }),
    row("feature/old", { merged: true }),
    row("preview"),
  ],
  remoteBranches: [],
  defaultBranchCommits: [],
};

const TASKS = [{ id: "t1", name: "Login", project_id: "p1", git_branch: "feature/login-t1", git_base_branch: "main" }];

const store = new FakeNativeStore();
store.entries.set("plinthwick-code-project-paths:me", JSON.stringify({ p1: "/repo" }));

let fake: FakeShell;

async function openPanel(tree: GitTreeSnapshot = TREE, extra: Partial<GitWorkspacePanelProps> = {}) {
  // The cache lives as long as the page: each test starts from an empty one.
  const cwd = "/repo";
  setCachedGitTree(cwd, null);
  fake = installFakeShell("main", store);
  await loadPersistentStore();
  fake.handle("git_fennick_tree", () => tree);
  for (const command of ["git_sync_branch", "git_push_branch", "git_delete_branch", "git_create_branch"]) {
    fake.handle(command, () => tree);
  }
  fake.handle("git_checkout_branch", () => null);
  fake.handle("git_snapshot", () => ({
    branch: "main",
    files: [{ path: "draft.txt", status: "??" }],
    diff: "",
  }));
  fake.handle("git_preview_branch", (args) => ({
    tree,
    branch: "preview",
    source: args.branch,
    base: "main",
    sourceDirty: false,
  }));
  fake.handle("git_merge_branches", () => ({
    ...tree,
    mergeResult: { sourceCommit: "s", targetBranch: "main", targetCommit: "t" },
    defaultBranch: "main",
  }));
  render(
    <>
      <ConfirmDialogHost />
      <GitWorkspacePanel open onOpenChange={() => undefined} cwd={cwd} projectId="p1" tasks={TASKS} {...extra} />
    </>,
  );
  if (extra.selectionMode) await screen.findAllByRole("option");
  else await screen.findByRole("region", { name: "Pronte da unire" });
  return cwd;
}

function branchItem(name: string): HTMLElement {
  return document.querySelector<HTMLElement>(`li[data-branch="${name}"]`)!;
}

function callsOf(command: string) {
  return fake.calls.filter((call) => call.command === command).map((call) => call.args);
}

beforeEach(() => {
  rpc.mockReset();
  rpc.mockImplementation(answeredRpc);
  for (const spy of Object.values(toasts)) spy.mockReset();
  answerTable = () => ({ data: [], error: null });
});

describe("GitWorkspacePanel", () => {
  it("details the first ready row, then the chosen one, and lists a running task without a branch as pending", async () => {
    const waiting = { id: "9f8e7d6c-0000", name: "Pagina note", project_id: "p1", git_base_branch: "main" };
    const onBase = { id: "5a5a5a5a-0000", name: "Copy", project_id: "p1", create_git_branch: false };
    await openPanel(
      {
        ...TREE,
        current: "feature/notes",
        branches: [...TREE.branches.slice(0, 4), row("feature/dirty", { dirty: 1 })],
      },
      { tasks: [...TASKS, waiting, onBase], runningTaskIds: [waiting.id, onBase.id] },
    );
    expect(screen.getByText("Progetto principale").parentElement!.textContent).toBe(
      "Progetto principale · Nella cartella del progetto è aperto feature/notes",
    );
    const detail = () => document.querySelector<HTMLElement>("[data-detail]")!;
    expect(detail().dataset.detail).toBe("feature/login-t1");
    expect(within(detail()).getByText("Ha 2 modifiche pronte da unire in main.")).toBeTruthy();

    const running = screen.getByRole("region", { name: "In lavorazione" });
    const pendingRow = branchItem("feature/pagina-note-9f8e7d6c");
    expect(within(running).getByText("Pagina note")).toBeTruthy();
    expect(branchItem("task:5a5a5a5a-0000").dataset.pending).toBe("main");
    fireEvent.click(within(pendingRow).getByRole("button", { name: "Dettagli" }));
    expect(
      within(detail()).getByText("Il branch della task partirà da main appena l’agente salva il lavoro."),
    ).toBeTruthy();
    fireEvent.click(within(branchItem("task:5a5a5a5a-0000")).getByRole("button", { name: "Dettagli" }));
    expect(within(detail()).getByText("La task lavora direttamente su main, senza un branch suo.")).toBeTruthy();
    fireEvent.click(within(branchItem("feature/dirty")).getByRole("button", { name: "Dettagli" }));
    expect(within(detail()).getByText(/^Ha 1 file modificato non ancora committato/)).toBeTruthy();
    fireEvent.click(within(branchItem("feature/notes")).getByRole("button", { name: "Dettagli" }));
    expect(within(detail()).getByText("1 commit da pushare")).toBeTruthy();
  });

  it("draws the branches as a tree under the main project on request", async () => {
    await openPanel({
      ...TREE,
      branches: [...TREE.branches, row("feature/login-t1-fix", { parent: "feature/login-t1", ahead: 1 })],
    });
    fireEvent.click(screen.getByRole("button", { name: "Albero" }));
    const treeList = screen.getByRole("list", { name: "Albero" });
    const nested = (child: string) => branchItem(child).parentElement!.closest("li")?.dataset.branch;
    expect(nested("feature/login-t1")).toBe("main");
    expect(nested("feature/login-t1-fix")).toBe("feature/login-t1");
    expect(within(treeList).queryByText("preview")).toBeNull();
    expect(screen.queryByRole("region", { name: "Pronte da unire" })).toBeNull();
  });

  it("shows the branch on trial with the command that opens it, and copies that command", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await openPanel({
      ...TREE,
      preview: { branch: "preview", source: "feature/login-t1", base: "main", current: false },
    });
    const strip = screen.getByRole("status", { name: "" });
    expect(strip.dataset.trial).toBe("feature/login-t1");
    expect(strip.textContent).toContain("In prova sul computer: Login (feature/login-t1) da main");
    expect(strip.textContent).toContain("Per aprirlo nella cartella del progetto esegui git checkout preview");
    fireEvent.click(within(strip).getByRole("button", { name: "Copia comando" }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("Comando copiato"));
    expect(writeText).toHaveBeenCalledWith("git checkout preview");
  });

  it("groups the task branches, titles them by their tasks and leaves out the main line and the trial branch", async () => {
    await openPanel();
    const ready = screen.getByRole("region", { name: "Pronte da unire" });
    expect(within(ready).getByText("Login")).toBeTruthy();
    expect(within(ready).getByText("feature/notes", { selector: "span" })).toBeTruthy();
    expect(
      within(screen.getByRole("region", { name: "Senza novità" })).getByText("feature/old", { selector: "span" }),
    ).toBeTruthy();
    expect(branchItem("main")).toBeNull();
    expect(branchItem("preview")).toBeNull();
    expect(within(branchItem("feature/login-t1")).getByText(/2 modifiche pronte · parte da main/)).toBeTruthy();
  });

  it.each([
    ["Prova sul computer", "feature/notes", "git_preview_branch"],
    ["Sincronizza", "feature/notes", "git_sync_branch"],
    ["Salva online", "feature/login-t1", "git_push_branch"],
    ["Checkout", "feature/notes", "git_checkout_branch"],
  ])("%s on %s asks the host with the folder and the branch", async (label, branch, command) => {
    const cwd = await openPanel();
    fireEvent.click(within(branchItem(branch)).getByRole("button", { name: label }));
    await waitFor(() => expect(callsOf(command)).toEqual([expect.objectContaining({ cwd, branch })]));
    await waitFor(() => expect(toasts.success).toHaveBeenCalled());
  });

  it("discards a branch only after the question is confirmed", async () => {
    const cwd = await openPanel();
    fireEvent.click(within(branchItem("feature/notes")).getByRole("button", { name: "Scarta" }));
    fireEvent.click(await screen.findByRole("button", { name: "Continua" }));
    await waitFor(() => expect(callsOf("git_delete_branch")).toEqual([{ cwd, branch: "feature/notes" }]));
  });

  it.each([
    ["Elimina anche le task", ["t1"], "Login (feature/login-t1) scartato insieme alle sue task"],
    ["Tieni le task", [], "Login (feature/login-t1) scartato"],
  ])("discards a branch with its tasks on %s", async (answer, deleted, notice) => {
    const cwd = await openPanel(TREE, { accountId: "acc" });
    fireEvent.click(within(branchItem("feature/login-t1")).getByRole("button", { name: "Scarta" }));
    fireEvent.click(await screen.findByRole("button", { name: "Continua" }));
    fireEvent.click(await screen.findByRole("button", { name: answer }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith(notice));
    expect(callsOf("git_delete_branch")).toEqual([{ cwd, branch: "feature/login-t1" }]);
    const deletes = rpc.mock.calls.filter((call) => call[0] === "delete_task_atomic");
    expect(deletes.map((call) => (call[1] as { p_task_id: string }).p_task_id)).toEqual(deleted);
  });

  it("offers no discard for a main line even when it has work to merge", async () => {
    const onMaster = { id: "t3", name: "Hotfix", project_id: "p1", git_base_branch: "master" };
    await openPanel(
      {
        ...TREE,
        defaultBranch: "develop",
        branches: [row("develop", { parent: null }), row("master", { ahead: 1, parent: "develop" }), ...TREE.branches],
      },
      { tasks: [...TASKS, onMaster] },
    );
    expect(within(branchItem("master")).queryByRole("button", { name: "Scarta" })).toBeNull();
    expect(within(branchItem("feature/notes")).getByRole("button", { name: "Scarta" })).toBeTruthy();
  });

  it("merges into the parent after the inline confirmation, deleting the source", async () => {
    const cwd = await openPanel();
    fireEvent.click(
      within(branchItem("feature/login-t1")).getByRole("button", { name: "Unisci al progetto principale" }),
    );
    expect(screen.getByText("Unire “Login” in main?")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Sì, unisci" }));
    await waitFor(() =>
      expect(callsOf("git_merge_branches")).toEqual([
        expect.objectContaining({ cwd, source: "feature/login-t1", target: "main", deleteSource: true }),
      ]),
    );
  });

  it("refuses a merge into the primary branch for a member who may not merge there", async () => {
    await openPanel();
    const refusal = "Non sei autorizzato a fare merge nel branch principale.";
    rpc.mockImplementation(async (...args: unknown[]) =>
      args[0] === "check_project_merge_permission"
        ? { data: null, error: { message: refusal, code: "42501" } }
        : { data: null, error: null },
    );
    fireEvent.click(
      within(branchItem("feature/login-t1")).getByRole("button", { name: "Unisci al progetto principale" }),
    );
    fireEvent.click(screen.getByRole("button", { name: "Sì, unisci" }));
    await waitFor(() =>
      expect(toasts.error).toHaveBeenCalledWith("Non sei autorizzato a fare merge nel branch principale."),
    );
    expect(callsOf("git_merge_branches")).toEqual([]);
  });

  it("shows the host's failure text and keeps the stored tree", async () => {
    const cwd = await openPanel();
    fake.handle("git_sync_branch", () => {
      throw new Error("Il branch remoto è divergente");
    });
    fireEvent.click(within(branchItem("feature/notes")).getByRole("button", { name: "Sincronizza" }));
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Il branch remoto è divergente"));
    setCachedGitTree(cwd, TREE);
    expect(branchItem("feature/notes")).toBeTruthy();
  });

  it("counts the folder's uncommitted files and opens them in the diff dialog", async () => {
    await openPanel();
    const button = await screen.findByRole("button", { name: "File modificati 1" });
    fireEvent.click(button);
    expect(await screen.findByText("main · 1 file · split view")).toBeTruthy();
  });

  it("creates a branch from the chosen base", async () => {
    const cwd = await openPanel();
    fireEvent.change(screen.getByRole("textbox", { name: "Nome del nuovo branch" }), {
      target: { value: " feat/nuovo " },
    });
    fireEvent.change(screen.getByRole("combobox", { name: "Branch di partenza" }), {
      target: { value: "feature/notes" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Crea branch" }));
    await waitFor(() =>
      expect(callsOf("git_create_branch")).toEqual([{ cwd, branch: "feat/nuovo", base: "feature/notes" }]),
    );
  });

  it("picks a start branch by click or key, and selects a branch it creates", async () => {
    const onSelectBranch = vi.fn();
    const cwd = await openPanel(TREE, {
      selectionMode: true,
      selectedBranch: "feature/notes",
      excludeBranch: "feature/old",
      runningTaskIds: ["t1"],
      onSelectBranch,
    });
    expect(screen.getByRole("heading", { name: "Scegli il branch di partenza" })).toBeTruthy();
    const options = within(screen.getByRole("listbox", { name: "Scegli il branch di partenza" })).getAllByRole(
      "option",
    );
    expect(options.map((option) => option.dataset.branch)).toEqual(["main", "feature/login-t1", "feature/notes"]);
    expect(within(branchItem("feature/login-t1")).getByText("In esecuzione")).toBeTruthy();
    expect(within(branchItem("main")).getByText("In checkout")).toBeTruthy();
    expect(branchItem("feature/notes").getAttribute("aria-selected")).toBe("true");
    expect(screen.queryByRole("button", { name: "Albero" })).toBeNull();
    expect(screen.queryByRole("button", { name: /^File modificati/ })).toBeNull();

    fireEvent.click(branchItem("main"));
    fireEvent.keyDown(branchItem("feature/login-t1"), { key: "Enter" });
    fireEvent.keyDown(branchItem("feature/login-t1"), { key: "a" });
    expect(onSelectBranch.mock.calls).toEqual([["main"], ["feature/login-t1"]]);

    fireEvent.change(screen.getByRole("textbox", { name: "Nome del nuovo branch" }), {
      target: { value: " feat/nuovo " },
    });
    fireEvent.click(screen.getByRole("button", { name: "Crea branch" }));
    await waitFor(() => expect(onSelectBranch).toHaveBeenLastCalledWith("feat/nuovo"));
    expect(callsOf("git_create_branch")).toEqual([{ cwd, branch: "feat/nuovo", base: "feature/notes" }]);
  });

  it("counts the agent runtime's running tasks, and stays open while it creates a start branch", async () => {
    markTaskRunning("p1", { id: "t1", name: "Login" });
    onTestFinished(() => markTaskFinished("p1", "t1"));
    const onOpenChange = vi.fn();
    await openPanel(TREE, { selectionMode: true, onOpenChange });
    expect(within(branchItem("feature/login-t1")).getByText("In esecuzione")).toBeTruthy();

    const creation = deferred<GitTreeSnapshot>();
    fake.handle("git_create_branch", () => creation.promise);
    fireEvent.change(screen.getByRole("textbox", { name: "Nome del nuovo branch" }), {
      target: { value: "feat/lento" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Crea branch" }));
    await waitFor(() => expect(callsOf("git_create_branch")).toHaveLength(1));
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).not.toHaveBeenCalled();

    creation.resolve(TREE);
    // The field empties once the branch exists.
    await waitFor(() =>
      expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Nome del nuovo branch" }).value).toBe(""),
    );
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("opens a row's detail inline in compact mode and closes it on a second click", async () => {
    await openPanel(TREE, { compact: true });
    expect(document.querySelector("[data-detail]")).toBeNull();
    expect(screen.queryByRole("button", { name: /^File modificati/ })).toBeNull();
    const details = () => within(branchItem("feature/notes")).getByRole("button", { name: "Dettagli" });
    fireEvent.click(details());
    const inline = branchItem("feature/notes").querySelector<HTMLElement>("[data-detail]");
    expect(inline?.dataset.detail).toBe("feature/notes");
    fireEvent.click(details());
    expect(document.querySelector("[data-detail]")).toBeNull();
  });

  it("reads the tree and pushes through the chosen computer when the folder is on another one", async () => {
    fake = installFakeShell("main", store);
    await loadPersistentStore();
    const remote = {
      tree: TREE,
      loading: false,
      error: null,
      refresh: vi.fn(async () => undefined),
      runnerId: "r1",
      runnerPicker: <p>Il computer di Ada</p>,
      pushBusy: false,
      pushMessage: null as string | null,
      push: vi.fn(async () => undefined),
    };
    const panel = (road: typeof remote) => (
      <GitWorkspacePanel open onOpenChange={() => undefined} cwd={null} projectId="p1" tasks={TASKS} remote={road} />
    );
    const { rerender } = render(panel(remote));
    expect(screen.getByText("Il computer di Ada")).toBeTruthy();
    // That computer pushes; synchronising needs the folder here.
    const notes = branchItem("feature/notes");
    expect(within(notes).queryByRole("button", { name: "Sincronizza" })).toBeNull();
    fireEvent.click(within(notes).getByRole("button", { name: "Salva online" }));
    expect(remote.push).toHaveBeenCalledWith("r1", "feature/notes");
    fireEvent.click(screen.getByRole("button", { name: "Aggiorna" }));
    expect(remote.refresh).toHaveBeenCalledOnce();

    rerender(panel({ ...remote, pushBusy: true, pushMessage: "Push in esecuzione sul computer…" }));
    expect(screen.getByRole("status").textContent).toBe("Push in esecuzione sul computer…");
    expect(within(branchItem("feature/notes")).getByRole("button", { name: "Salva online" })).toHaveProperty(
      "disabled",
      true,
    );
    expect(screen.getByRole("button", { name: "Aggiorna" })).toHaveProperty("disabled", true);
    expect(callsOf("git_fennick_tree")).toEqual([]);
  });
});
