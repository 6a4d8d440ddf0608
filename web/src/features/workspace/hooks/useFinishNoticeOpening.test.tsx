import { act, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { NOTICE_OPEN_EVENT, type FinishNotice } from "@/features/agent-runtime";

const auth = vi.hoisted(() => ({
  currentAccount: { id: "a1" },
  switched: [] as string[],
  switchAccount: async (id: string) => {
    auth.switched.push(id);
  },
}));
vi.mock("@/features/auth", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/auth")>()),
  useAuth: () => auth,
}));

const { useFinishNoticeOpening } = await import("./useFinishNoticeOpening");

function Here() {
  useFinishNoticeOpening();
  const { pathname, search } = useLocation();
  return <output data-testid="here">{pathname + search}</output>;
}

const notice = (fields: Partial<FinishNotice>): FinishNotice => ({
  projectId: "p 1",
  projectName: "Cantiere",
  accountId: "a1",
  taskId: "t1",
  taskName: "Tetto",
  ...fields,
});

describe("opening a finished-work notice", () => {
  it.each([
    ["its task on the project's board", notice({}), "/projects/p%201?task=t1", []],
    ["the project's page when it names no task", notice({ taskId: null }), "/projects/p%201/overview", []],
    ["its task after switching to its account", notice({ accountId: "a2" }), "/projects/p%201?task=t1", ["a2"]],
  ])("opens %s", async (_what, opened, path, switched) => {
    auth.switched = [];
    render(
      <MemoryRouter initialEntries={["/dashboard"]}>
        <Here />
      </MemoryRouter>,
    );
    act(() => void window.dispatchEvent(new CustomEvent(NOTICE_OPEN_EVENT, { detail: opened })));
    await waitFor(() => expect(screen.getByTestId("here").textContent).toBe(path));
    expect(auth.switched).toEqual(switched);
  });
});
