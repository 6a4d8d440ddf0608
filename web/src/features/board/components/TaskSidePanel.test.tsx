import { render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables } from "@/test/fakeBackend";
import { installFakeShell } from "@/test/fakeShell";
import { gitBranchRow } from "@/test/gitBranchRow";
import { LocaleProvider } from "@/platform/i18n/locale";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import type { GitTreeSnapshot } from "@/features/git";
import type { KanbanTask } from "../model/boardTasks";

const tables = fakeTables(() => ({ data: [], error: null }));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables),
}));

// The agent tab's chat is its own view with its own tests; these are about the git buttons.
vi.mock("@/features/ai-chats", () => ({
  useProjectAiChats: () => ({ messages: [] }),
  TaskChatPanel: () => null,
}));

const { TaskSidePanel } = await import("./TaskSidePanel");
const { useRequestedChanges } = await import("../hooks/useRequestedChanges");
const { setCachedGitTree } = await import("@/features/git");

const TREE: GitTreeSnapshot = {
  defaultBranch: "main",
  current: "main",
  hasRemote: true,
  branches: [gitBranchRow("main", { parent: null, current: true }), gitBranchRow("feature/stampa-t1", { ahead: 2 })],
  remoteBranches: [],
  defaultBranchCommits: [],
};

const task = (fields: Partial<KanbanTask>): KanbanTask =>
  ({
    id: "t1",
    project_id: "p1",
    task_number: 7,
    name: "Stampa",
    status: "in_corso",
    start_date: "2026-01-01",
    end_date: "2026-12-31",
    boardColumn: "in_corso",
    git_base_branch: "main",
    ...fields,
  }) as KanbanTask;

const GIT = { cwd: "/repo", conventionsEnabled: false, gitUser: null, diffStat: null };

/** The panel as the board page shows it: its git buttons follow the address's "changes" request. */
function BoardPanel({ shown, git }: { shown: KanbanTask; git: boolean }) {
  const requested = useRequestedChanges(git ? GIT : null, true);
  const { search } = useLocation();
  return (
    <>
      <output data-testid="address">{search}</output>
      <TaskSidePanel
        task={shown}
        accountId="a1"
        me={null}
        agentActive={false}
        askActive={false}
        onClose={vi.fn()}
        onOpenDetail={vi.fn()}
        onArchive={null}
        onDelete={null}
        onReset={null}
        onReject={null}
        composer={null}
        onSendToAgent={vi.fn()}
        git={requested}
      />
    </>
  );
}

async function openPanel(shown: KanbanTask, git: boolean, search = "?task=t1") {
  setCachedGitTree("/repo", null);
  const fake = installFakeShell();
  await loadPersistentStore();
  fake.handle("git_fennick_tree", () => TREE);
  render(
    <LocaleProvider initialLocale="it">
      <MemoryRouter initialEntries={[`/projects/p1${search}`]}>
        <BoardPanel shown={shown} git={git} />
      </MemoryRouter>
    </LocaleProvider>,
  );
  return screen.getByTestId("task-side-panel");
}

const button = (panel: HTMLElement, name: string) => within(panel).getByRole<HTMLButtonElement>("button", { name });

describe("task side panel git buttons", () => {
  beforeEach(() => vi.clearAllMocks());

  it("offers the changes, the trial and the run of a task whose branch exists", async () => {
    const panel = await openPanel(task({ git_branch: "feature/stampa-t1" }), true);
    await waitFor(() => expect(button(panel, "Vedi modifiche").disabled).toBe(false));
    expect(button(panel, "Prova sul computer").disabled).toBe(false);
    expect(button(panel, "Run").disabled).toBe(false);
    expect(within(panel).queryByRole("status")).toBeNull();
  });

  it("names a branch that no longer exists and disables its buttons", async () => {
    const panel = await openPanel(task({ git_branch: "feature/gone-t1" }), true);
    expect((await within(panel).findByRole("status")).textContent).toBe("Branch feature/gone-t1 mancante");
    expect(button(panel, "Vedi modifiche").disabled).toBe(true);
    expect(button(panel, "Prova sul computer").disabled).toBe(true);
  });

  it("shows no git buttons for a project without a folder on this computer", async () => {
    const panel = await openPanel(task({ git_branch: "feature/stampa-t1" }), false);
    expect(within(panel).queryByRole("button", { name: "Vedi modifiche" })).toBeNull();
    expect(within(panel).queryByRole("button", { name: "Run" })).toBeNull();
  });
});

describe("the task's changes asked by the address", () => {
  it("open once in the diff dialog, and the request leaves the address", async () => {
    await openPanel(task({ git_branch: "feature/stampa-t1" }), true, "?task=t1&changes=1");
    await screen.findByRole("dialog", { name: "Git diff" });
    await waitFor(() => expect(screen.getByTestId("address").textContent).toBe("?task=t1"));
  });

  it("leave the address at once where no diff can be shown", async () => {
    const panel = await openPanel(task({ git_branch: "feature/stampa-t1" }), false, "?task=t1&changes=1");
    await waitFor(() => expect(screen.getByTestId("address").textContent).toBe("?task=t1"));
    expect(within(panel).queryByRole("button", { name: "Vedi modifiche" })).toBeNull();
    expect(within(panel).queryByRole("button", { name: "Run" })).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("leave the address when it names no task, so no later pick opens them", async () => {
    await openPanel(task({ git_branch: "feature/stampa-t1" }), true, "?changes=1&view=x");
    await waitFor(() => expect(screen.getByTestId("address").textContent).toBe("?view=x"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
