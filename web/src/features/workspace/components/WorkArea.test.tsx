import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

// The signed-in user and the current account, switched by the test; the
// pages themselves stand for what they are.
const session = { accountId: "acc-1" };

vi.mock("@/features/auth", () => ({
  useAuth: () => ({ currentAccount: { id: session.accountId }, user: { id: "u1" } }),
}));
vi.mock("@/features/board", () => ({
  preloadProjectBoard: () => undefined,
  WorkspaceBoardPage: () => <p>board</p>,
}));
vi.mock("@/features/gantt", () => ({ PortfolioGanttPage: () => <p>gantt</p> }));
vi.mock("@/features/projects", () => ({
  ProjectPageShell: ({ projectId }: { projectId: string }) => <p>{`page ${projectId}`}</p>,
}));

const { agentRuntime } = await import("@/features/agent-runtime");
const { WorkArea } = await import("./WorkArea");

afterEach(() => {
  agentRuntime.clearRunning("p-running");
  session.accountId = "acc-1";
});

describe("the work views across an account switch", () => {
  it("keeps only the project pages whose agent work runs, and drops the global board and Gantt", async () => {
    const view = render(<WorkArea pathname="/kanban" visible />);
    for (const path of ["/gantt", "/projects/p-running", "/projects/p-idle"]) {
      view.rerender(<WorkArea pathname={path} visible />);
    }
    expect(await screen.findByText("page p-idle")).toBeTruthy();
    act(() => agentRuntime.markTaskRunning("p-running", { id: "t1", name: "Note" }));

    session.accountId = "acc-2";
    view.rerender(<WorkArea pathname="/dashboard" visible />);
    expect(screen.getByText("page p-running")).toBeTruthy();
    expect(screen.queryByText("page p-idle")).toBeNull();
    expect(screen.queryByText("board")).toBeNull();
    expect(screen.queryByText("gantt")).toBeNull();
    // Kept, out of sight: it is not the current project.
    expect(screen.getByTestId("project-page-p-running").hidden).toBe(true);
  });
});
