import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { BrowserRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, type RecordedQuery } from "@/test/fakeBackend";
import { openBoardWindow } from "@/test/boardWindows";
import { LocaleProvider } from "@/platform/i18n/locale";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { TooltipProvider } from "@/ui/kit";

// The overview's code loads on its first showing; in this test environment
// that first load transforms its whole module tree, so it is done up front.
beforeAll(async () => {
  await import("./ProjectOverviewPage");
});

const auth = vi.hoisted(() => ({
  user: { id: "u1", email: "anna@example.test" },
  profile: { id: "u1", email: "anna@example.test", full_name: "Anna", avatar: null, current_account_id: "a1" },
  currentAccount: { id: "a1", name: "Studio" },
  isAccountOwner: true,
}));
vi.mock("@/features/auth", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/auth")>()),
  useAuth: () => auth,
}));

const PROJECT = {
  id: "p1",
  account_id: "a1",
  user_id: "u1",
  name: "Cantiere",
  description: null,
  icon: null,
  logo_path: null,
  git_enabled: false,
  updated_at: "2026-01-01T00:00:00Z",
};
const TASK = {
  id: "t1",
  project_id: "p1",
  account_id: "a1",
  task_number: 1,
  name: "Tetto",
  status: "da_fare",
  start_date: "2026-01-01",
  end_date: "2099-01-01",
  progress: 0,
  archived_at: null,
  parent_task_id: null,
  review_checklist: [],
  task_assignees: [],
  task_agent_assignees: [],
  task_tags: [],
  task_dependencies: [],
};
const ROWS: Record<string, unknown[]> = { projects: [PROJECT], tasks: [TASK], project_plans: [] };
/** A plan still to approve, one phase long: the overview asks for its approval, linked to that phase. */
const DRAFT_PLAN = {
  id: "plan-1",
  project_id: "p1",
  version: 1,
  status: "draft",
  worker_error: null,
  document: { phases: [{ key: "f1", title: "Fondamenta", endDate: "2099-02-01", tasks: [] }], deadline: null },
};

/** One project with one open task; every other read finds nothing. */
function answer(query: RecordedQuery) {
  const rows = ROWS[query.table] ?? [];
  const one = query.steps.some(([method]) => method === "single" || method === "maybeSingle");
  return { data: one ? (rows[0] ?? null) : rows, error: null, count: rows.length };
}
const tables = fakeTables(answer);
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    ...fakeBackendClient(tables, "u1"),
    // A duplicate is made as project "p2"; no other procedure answers anything.
    rpc: async (name: string) => ({ data: name === "duplicate_project" ? { id: "p2" } : null, error: null }),
  },
}));

// The selected task's chat is its own view with its own tests.
vi.mock("@/features/ai-chats", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/ai-chats")>()),
  useProjectAiChats: () => ({ messages: [] }),
  TaskChatPanel: () => null,
}));

const { ProjectPageShell } = await import("./ProjectPageShell");
const { AccountColumnsProvider } = await import("@/features/tasks");
const { projectLocalPaths } = await import("@/features/project-settings");
const { OPEN_IN_MAIN_WINDOW_EVENT } = await import("@/features/board");

const WINDOW = "board-1";

/** A tear-off window that holds the project's board, showing its page. */
async function openProjectInBoardWindow() {
  const shell = await openBoardWindow(WINDOW, [{ id: "p1", projectId: "p1", title: "Cantiere" }], {
    userId: "u1",
    accountId: "a1",
  });
  // With its folder set, no notice about a missing one comes over the page.
  await writePersistedSetting(projectLocalPaths, { p1: "/home/anna/cantiere" }, "u1");
  render(
    <LocaleProvider initialLocale="it">
      <TooltipProvider>
        <BrowserRouter>
          <AccountColumnsProvider accountId="a1">
            <ProjectPageShell projectId="p1" view="kanban" />
          </AccountColumnsProvider>
        </BrowserRouter>
      </TooltipProvider>
    </LocaleProvider>,
  );
  return { page: await screen.findByTestId("project-page"), shell };
}

const query = () => new URLSearchParams(window.location.search);

describe("the project page in a tear-off board window", () => {
  it("starts at the overview and switches views in place, the window keeping its address", async () => {
    const { page } = await openProjectInBoardWindow();
    expect(page.dataset.projectView).toBe("project");
    const switcher = screen.getByTestId("project-view-switcher");
    expect(within(switcher).queryAllByRole("link")).toEqual([]);

    fireEvent.click(within(switcher).getByRole("button", { name: "Board" }));
    await screen.findByTestId("board-page");
    expect(screen.getByTestId("project-page").dataset.projectView).toBe("kanban");
    expect(within(switcher).getByRole("button", { name: "Board" }).getAttribute("aria-pressed")).toBe("true");
    expect(window.location.pathname).toBe("/board-window");
    expect(query().get("boardWindow")).toBe(WINDOW);

    fireEvent.click(within(switcher).getByRole("button", { name: "Gantt" }));
    await waitFor(() => expect(screen.getByTestId("project-page").dataset.projectView).toBe("gantt"));
    expect(window.location.pathname).toBe("/board-window");
  });

  it("opens a task of the overview on the board, selected through the address", async () => {
    await openProjectInBoardWindow();
    const upcoming = await screen.findByTestId("overview-upcoming");
    fireEvent.click(within(upcoming).getByRole("link", { name: /Tetto/ }));
    await screen.findByTestId("board-page");
    expect(screen.getByTestId("project-page").dataset.projectView).toBe("kanban");
    expect(window.location.pathname).toBe("/board-window");
    expect(query().get("task")).toBe("t1");
    expect(query().get("boardWindow")).toBe(WINDOW);
    // The board shows it selected, not the editor over the overview.
    await within(await screen.findByTestId("task-side-panel")).findByText("Tetto");
    expect(screen.queryByTestId("task-editor-dialog")).toBeNull();

    // Leaving the task views leaves the task behind.
    fireEvent.click(within(screen.getByTestId("project-view-switcher")).getByRole("button", { name: "Plan" }));
    await waitFor(() => expect(screen.getByTestId("project-page").dataset.projectView).toBe("plan"));
    expect(query().get("task")).toBeNull();
    expect(query().get("boardWindow")).toBe(WINDOW);
  });

  describe("the overview's links switch the page's view, the window keeping its address", () => {
    afterEach(() => {
      ROWS.project_plans = [];
    });
    const viewShown = () => screen.getByTestId("project-page").dataset.projectView;
    const backToOverview = async () => {
      fireEvent.click(within(screen.getByTestId("project-view-switcher")).getByRole("button", { name: "Progetto" }));
      await waitFor(() => expect(viewShown()).toBe("project"));
    };

    it("opens the board from its section and a task row even on a modified click", async () => {
      await openProjectInBoardWindow();
      fireEvent.click(await screen.findByRole("link", { name: "Apri Board" }));
      await screen.findByTestId("board-page");
      expect(viewShown()).toBe("kanban");
      expect(window.location.pathname).toBe("/board-window");

      await backToOverview();
      const upcoming = await screen.findByTestId("overview-upcoming");
      fireEvent.click(within(upcoming).getByRole("link", { name: /Tetto/ }), { ctrlKey: true });
      await waitFor(() => expect(viewShown()).toBe("kanban"));
      expect(window.location.pathname).toBe("/board-window");
      expect(query().get("task")).toBe("t1");
      expect(query().get("boardWindow")).toBe(WINDOW);
    });

    it("opens the plan from its section and a plan item at its phase's anchor", async () => {
      ROWS.project_plans = [DRAFT_PLAN];
      await openProjectInBoardWindow();
      const attention = await screen.findByTestId("overview-attention");
      fireEvent.click(within(attention).getByRole("link", { name: /Approva piano/ }));
      await waitFor(() => expect(viewShown()).toBe("plan"));
      expect(window.location.pathname).toBe("/board-window");
      expect(window.location.hash).toBe("#plan-phase-f1");
      expect(query().get("boardWindow")).toBe(WINDOW);

      await backToOverview();
      const [sectionLink] = await screen.findAllByRole("link", { name: "Apri Plan" });
      fireEvent.click(sectionLink, { shiftKey: true });
      await waitFor(() => expect(viewShown()).toBe("plan"));
      expect(window.location.pathname).toBe("/board-window");
    });
  });

  describe("what belongs to the workspace leaves the window's address alone", () => {
    const switchTo = async (name: string) => {
      fireEvent.click(within(screen.getByTestId("project-view-switcher")).getByRole("button", { name }));
      await screen.findByRole("group", { name: "Strumenti progetto" });
    };

    it("opens the git tree in the main window", async () => {
      const { shell } = await openProjectInBoardWindow();
      await switchTo("Board");
      const tools = screen.getByRole("group", { name: "Strumenti progetto" });
      expect(within(tools).queryByRole("link")).toBeNull();
      fireEvent.click(within(tools).getByRole("button", { name: /Plinthwick Tree/ }));
      await waitFor(() =>
        expect(shell.sent).toContainEqual({
          label: "main",
          event: OPEN_IN_MAIN_WINDOW_EVENT,
          payload: "/projects/p1/git",
        }),
      );
      expect(window.location.pathname).toBe("/board-window");
    });

    const chooseInMenu = async (item: string) => {
      fireEvent.keyDown(screen.getByRole("button", { name: "Altro" }), { key: "Enter" });
      fireEvent.click(await screen.findByRole("menuitem", { name: item }));
    };

    it("opens a duplicated project in the main window", async () => {
      const { shell } = await openProjectInBoardWindow();
      await chooseInMenu("Duplica progetto");
      const dialog = await screen.findByTestId("duplicate-project-dialog");
      fireEvent.click(within(dialog).getByRole("button", { name: "Duplica" }));
      await waitFor(() =>
        expect(shell.sent).toContainEqual({ label: "main", event: OPEN_IN_MAIN_WINDOW_EVENT, payload: "/projects/p2" }),
      );
      expect(window.location.pathname).toBe("/board-window");
    });

    it("takes a deleted project's board out of the window instead of showing the dashboard there", async () => {
      const { shell } = await openProjectInBoardWindow();
      await chooseInMenu("Elimina progetto");
      const dialog = await screen.findByTestId("delete-project-dialog");
      fireEvent.change(within(dialog).getByRole("textbox"), { target: { value: "Cantiere" } });
      fireEvent.click(within(dialog).getByRole("button", { name: "Elimina progetto" }));
      const boardsOf = () =>
        JSON.parse(shell.store.read("plinthwick.board-windows.u1:a1") ?? "{}").boards as Record<string, unknown>;
      await waitFor(() => expect(boardsOf()).not.toHaveProperty("p1"));
      expect(window.location.pathname).toBe("/board-window");
    });
  });
});
