import { render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, type RecordedQuery } from "@/test/fakeBackend";
import { LocaleProvider } from "@/platform/i18n/locale";
import { TooltipProvider } from "@/ui/kit";

// A project board as a member of the account sees it: what the board
// offers to change follows the member's task rights read from the members.
const auth = vi.hoisted(() => ({
  user: { id: "u1", email: "bea@example.test" },
  profile: { id: "u1", email: "bea@example.test", full_name: "Bea", avatar: null, current_account_id: "a1" },
  currentAccount: { id: "a1", name: "Studio", role: "member" },
  isAccountOwner: false,
  loadAccounts: async () => undefined,
}));
vi.mock("@/features/auth", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/auth")>()),
  useAuth: () => auth,
}));

const member = { user_id: "u1", account_id: "a1", role: "member", permissions: null as string[] | null };
const ROWS: Record<string, unknown[]> = {
  projects: [{ id: "p1", account_id: "a1", user_id: "u0", name: "Cantiere", git_enabled: false }],
  tasks: [
    {
      id: "t1",
      project_id: "p1",
      account_id: "a1",
      task_number: 1,
      name: "Tetto",
      status: "da_fare",
      progress: 0,
      archived_at: null,
      parent_task_id: null,
      review_checklist: [],
      start_date: "2026-01-01",
      end_date: "2099-01-01",
      task_assignees: [],
      task_agent_assignees: [],
      task_tags: [],
      task_dependencies: [],
    },
  ],
  account_members: [member],
  account_columns: [
    {
      id: "c1",
      account_id: "a1",
      key: "da_fare",
      title: "Da fare",
      description: null,
      color: null,
      agent_role: null,
      notify: null,
      sort_order: 0,
    },
  ],
};
function answer(query: RecordedQuery) {
  const rows = ROWS[query.table] ?? [];
  const one = query.steps.some(([method]) => method === "single" || method === "maybeSingle");
  return { data: one ? (rows[0] ?? null) : rows, error: null, count: rows.length };
}
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(fakeTables(answer), "u1"),
}));

const { WorkspaceProviders } = await import("./WorkspaceProviders");
const { ProjectBoardPage } = await import("@/features/board");

function openBoard() {
  render(
    <LocaleProvider initialLocale="it">
      <TooltipProvider>
        <MemoryRouter initialEntries={["/projects/p1"]}>
          <Routes>
            <Route element={<WorkspaceProviders />}>
              <Route path="/projects/p1" element={<ProjectBoardPage projectId="p1" />} />
            </Route>
          </Routes>
        </MemoryRouter>
      </TooltipProvider>
    </LocaleProvider>,
  );
}

afterEach(() => {
  member.permissions = null;
});

describe("the board's write controls", () => {
  it.each([
    // each case in an account of its own: the members are read once per account
    ["a member with the role's task rights", "a1", null, true],
    ["a member who may only chat", "a2", ["chat.write"], false],
  ])("follow the rights of %s", async (_who, accountId, permissions, mayWrite) => {
    auth.currentAccount.id = accountId;
    member.permissions = permissions;
    openBoard();
    const board = await screen.findByTestId("board-page");
    const card = await within(board).findByText("Tetto");
    const shown = (name: string) => within(board).queryAllByRole("button", { name }).length > 0;
    // the rights are settled once the member row is read
    await waitFor(() =>
      expect({
        newTask: shown("Nuova attività"),
        batch: shown("Selezione multipla"),
        columnAdd: shown("Aggiungi"),
        drag: card.closest(".cursor-grab") !== null,
      }).toEqual({ newTask: mayWrite, batch: mayWrite, columnAdd: mayWrite, drag: mayWrite }),
    );
  });
});
