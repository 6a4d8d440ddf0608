import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { fakeBackendClient, fakeTables, stepArgs, type RecordedQuery } from "@/test/fakeBackend";
import type { LoggedAction } from "./activityLog";

const PROJECT = "9d0c1a52-1111-4a4e-9d54-1f2a3b4c5d6e";
const TASK = "0f6c2a52-2222-4a4e-9d54-1f2a3b4c5d6e";
const logged = (extra: Partial<LoggedAction> = {}): LoggedAction => ({
  id: "action-1",
  account_id: "acc",
  project_id: PROJECT,
  message_id: "answer-1",
  action_index: 0,
  status: "prepared",
  run_status: null,
  result: null,
  action: { type: "delegate", projectId: PROJECT, taskId: TASK, instruction: "Firma le note" },
  created_at: "2026-12-17T08:00:00Z",
  ...extra,
});

// What the backend holds: the log's rows, the user's schedule, and the answer the action came from.
let state: { actions: LoggedAction[]; schedule: boolean; answerActions: unknown[] } = {
  actions: [],
  schedule: false,
  answerActions: [],
};
const tables = fakeTables((query: RecordedQuery) => {
  if (query.table === "user_work_schedules") return { data: state.schedule ? { user_id: "me" } : null, error: null };
  if (query.table === "office_brain_messages")
    return {
      data: {
        id: "answer-1",
        role: "assistant",
        content: "Ecco.",
        created_at: "",
        project_id: null,
        actions: state.answerActions,
      },
      error: null,
    };
  if (query.table === "office_autonomy_actions") return { data: state.actions, error: null };
  return { data: [], error: null };
});
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: fakeBackendClient(tables),
}));

const { activityLogShown, ActivityLog } = await import("./ActivityLog");
const { loadProposal } = await import("./activityLog");

describe("Autopilot's log", () => {
  it.each([
    { name: "empty, with a schedule", log: { actions: [], hasSchedule: true }, error: null, link: true, shown: false },
    {
      name: "empty, no schedule, link wanted",
      log: { actions: [], hasSchedule: false },
      error: null,
      link: true,
      shown: true,
    },
    {
      name: "empty, no schedule, no link",
      log: { actions: [], hasSchedule: false },
      error: null,
      link: false,
      shown: false,
    },
    { name: "with an action", log: { actions: [logged()], hasSchedule: true }, error: null, link: false, shown: true },
    { name: "failed to read", log: null, error: "Registro non disponibile.", link: false, shown: true },
    { name: "not read yet", log: null, error: null, link: true, shown: false },
  ])("is shown or hidden: $name", ({ log, error, link, shown }) => {
    expect(activityLogShown(log, error, link)).toBe(shown);
  });

  it.each([
    { name: "the same kind and project at its place", answer: [{ type: "delegate", projectId: PROJECT }], shown: true },
    { name: "another kind at its place", answer: [{ type: "mission", projectId: PROJECT }], shown: false },
    { name: "another project", answer: [{ type: "delegate", projectId: "other" }], shown: false },
    { name: "nothing at its place", answer: [], shown: false },
  ])("opens the proposal only when the answer holds it: $name", async ({ answer, shown }) => {
    state = { ...state, answerActions: answer };
    const found = await loadProposal(logged(), "me");
    expect(found.state).toBe(shown ? "shown" : "unavailable");
    const read = tables.queries.filter((query) => query.table === "office_brain_messages").at(-1)!;
    expect(read.steps).toContainEqual(["eq", "user_id", "me"]);
    expect(read.steps).toContainEqual(["eq", "role", "assistant"]);
  });

  it("lists the scope's newest actions and opens one in the proposal dialog", async () => {
    state = { actions: [logged()], schedule: false, answerActions: [logged().action] };
    render(<ActivityLog scope={{ accountId: "acc", userId: "me", projectId: PROJECT }} onNavigate={() => undefined} />);
    expect(await screen.findByText("Registro di Autopilot · 1")).toBeTruthy();
    expect(screen.getByText("Avviare gli agenti · Da approvare")).toBeTruthy();
    expect(screen.getByRole("link", { name: "Imposta orario di lavoro" }).getAttribute("href")).toBe("/profile");
    const read = tables.queries.find((query) => query.table === "office_autonomy_actions")!;
    expect(read.steps).toContainEqual(["eq", "project_id", PROJECT]);
    expect(stepArgs(read, "limit")).toEqual([12]);
    fireEvent.click(screen.getByRole("button", { name: "Apri" }));
    expect(await screen.findByRole("dialog", { name: "Proposta di Autopilot" })).toBeTruthy();
    expect(await screen.findByRole("button", { name: "Approva" })).toBeTruthy();
  });

  it("shows a new action as soon as this window stored an answer that may have made it", async () => {
    state = { actions: [], schedule: true, answerActions: [] };
    const { container } = render(
      <ActivityLog scope={{ accountId: "acc", userId: "me", projectId: null }} onNavigate={() => undefined} />,
    );
    await waitFor(() => expect(tables.queries.some((query) => query.table === "user_work_schedules")).toBe(true));
    expect(container.textContent).toBe("");
    state = { ...state, actions: [logged()] };
    window.dispatchEvent(new Event("plinthwick-autonomy-action-ready"));
    expect(await screen.findByText("Registro di Autopilot · 1")).toBeTruthy();
  });
});
