import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useEffect } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { LocaleProvider } from "@/platform/i18n/locale";
import { fakeBackendClient, fakeTables } from "@/test/fakeBackend";
import type { BoardColumnConfig, SavedTask } from "@/features/tasks";

const PROJECT = {
  id: "p1",
  account_id: "a1",
  name: "Sito",
  git_enabled: false,
  git_primary_branch: null,
  git_conventions_enabled: false,
};
const CREATED = { id: "t1", project_id: "p1", name: "Home page", status: "in_corso", sort_order: 0, progress: 0 };

const calls = vi.hoisted(() => ({
  /** What the page did, in order: backend procedures, column agents queued and files attached. */
  log: [] as string[],
  moveArgs: [] as Record<string, unknown>[],
  queued: [] as Record<string, unknown>[],
  moveError: null as { message: string } | null,
  attachError: null as Error | null,
  toastError: vi.fn(),
  toastSuccess: vi.fn(),
}));

const tables = fakeTables((query) => ({
  data: query.table === "projects" ? PROJECT : query.table === "task_board_states" ? null : [],
  error: null,
}));

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    ...fakeBackendClient(tables),
    rpc: async (name: string, args: Record<string, unknown>) => {
      calls.log.push(name);
      if (name === "get_task_draft_review_context")
        return { data: { approval_required: false, ai_review_required: false }, error: null };
      if (name === "create_task_atomic") return { data: CREATED, error: null };
      if (name === "move_task_board_atomic") {
        calls.moveArgs.push(args);
        if (calls.moveError) return { data: null, error: calls.moveError };
        return { data: { board: { task_id: "t1", column_id: "in_corso", sort_order: 4 }, states: {} }, error: null };
      }
      return { data: null, error: null };
    },
  },
}));
vi.mock("@/features/auth", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/auth")>()),
  useAuth: () => ({ user: { id: "me", email: "me@example.test" }, profile: null }),
}));
vi.mock("@/features/task-runs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/task-runs")>()),
  queueStatusColumnAgent: async (step: Record<string, unknown>) => {
    calls.log.push("queue column agent");
    calls.queued.push(step);
  },
}));
vi.mock("@/features/task-attachments", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/features/task-attachments")>()),
  attachFile: async (_scope: unknown, file: File) => {
    calls.log.push(`attach ${file.name}`);
    if (calls.attachError) throw calls.attachError;
    return {};
  },
}));
vi.mock("@/features/toasts", () => ({
  toast: { error: calls.toastError, success: calls.toastSuccess, warning: vi.fn(), info: vi.fn() },
}));

const { useGanttNewTask } = await import("./useGanttNewTask");
const { AccountColumnsProvider } = await import("@/features/tasks");

const CONFIG: BoardColumnConfig = {
  queue: null,
  run: "in_corso",
  review: null,
  done: null,
  error: null,
  roleByKey: { in_corso: "run" },
  notifyByKey: {},
  actionByKey: {},
  mergeByKey: {},
};

function GanttHost({ onCreated }: { onCreated(task: SavedTask, subtask: boolean): void }) {
  const newTask = useGanttNewTask({
    accountId: "a1",
    projectId: "p1",
    config: CONFIG,
    firstColumn: "in_corso",
    onCreated,
  });
  const { open } = newTask;
  useEffect(() => open(null), [open]);
  return <>{newTask.dialog}</>;
}

/** Opens the Gantt's new activity dialog, fills in a title and an image, and submits it. */
async function createActivity() {
  const onCreated = vi.fn<(task: SavedTask, subtask: boolean) => void>();
  render(
    <LocaleProvider initialLocale="it">
      <AccountColumnsProvider accountId="a1">
        <GanttHost onCreated={onCreated} />
      </AccountColumnsProvider>
    </LocaleProvider>,
  );
  const dialog = within(await screen.findByRole("dialog"));
  const create = await dialog.findByRole("button", { name: "Crea" });
  fireEvent.change(dialog.getByLabelText("Titolo"), { target: { value: "Home page" } });
  const image = new File(["png"], "schizzo.png", { type: "image/png" });
  fireEvent.change(dialog.getByTestId("new-task-attachment-picker"), { target: { files: [image] } });
  await dialog.findByAltText("schizzo.png");
  fireEvent.click(create);
  await waitFor(() => expect(onCreated).toHaveBeenCalledTimes(1));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  return onCreated;
}

/** The steps after the draft check, in the order the page took them. */
const createSteps = () => calls.log.filter((entry) => entry !== "get_task_draft_review_context");

beforeEach(() => {
  calls.log.length = 0;
  calls.moveArgs.length = 0;
  calls.queued.length = 0;
  calls.moveError = null;
  calls.attachError = null;
  calls.toastError.mockClear();
  calls.toastSuccess.mockClear();
});

describe("a new activity on the Gantt", () => {
  it("is created, moved into its column from no column (its agent queued once), then gets its images", async () => {
    const onCreated = await createActivity();

    expect(createSteps()).toEqual([
      "create_task_atomic",
      "move_task_board_atomic",
      "queue column agent",
      "attach schizzo.png",
    ]);
    expect(calls.moveArgs[0]).toMatchObject({ p_task_id: "t1", p_column_id: "in_corso", p_sort_order: null });
    expect(calls.queued).toEqual([expect.objectContaining({ taskId: "t1", fromColumn: null, toColumn: "in_corso" })]);
    // The page shows the task where the move placed it.
    expect(onCreated).toHaveBeenCalledWith(expect.objectContaining({ id: "t1", sort_order: 4 }), false);
    expect(calls.toastError).not.toHaveBeenCalled();
  });

  it.each([
    ["its own message", "Colonna non valida", "Colonna non valida"],
    ["the column text when it brings none", "", "Impossibile salvare la colonna Board"],
  ])("keeps the task when the move fails, telling %s", async (_case, message, shown) => {
    calls.moveError = { message };
    const onCreated = await createActivity();

    expect(calls.toastError).toHaveBeenCalledWith(shown);
    expect(calls.queued).toEqual([]);
    expect(createSteps()).toEqual(["create_task_atomic", "move_task_board_atomic", "attach schizzo.png"]);
    expect(onCreated).toHaveBeenCalledWith(expect.objectContaining({ id: "t1" }), false);
  });

  it("keeps the task when an image fails, telling the upload's failure", async () => {
    calls.attachError = new Error("File troppo grande");
    const onCreated = await createActivity();

    expect(calls.toastError).toHaveBeenCalledWith("File troppo grande");
    expect(onCreated).toHaveBeenCalledWith(expect.objectContaining({ id: "t1" }), false);
  });
});
