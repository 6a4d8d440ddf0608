import { beforeEach, describe, expect, it, vi } from "vitest";
import { OfficeRpcError } from "@/platform/backend";
import { fakeTables, stepArgs, type Answer, type RecordedQuery } from "@/test/fakeBackend";
import { buildBoardColumnConfig } from "../model/columnConfig";

const rpc = vi.fn();
let answerTable: (query: RecordedQuery) => Answer = () => ({ data: [], error: null });
const tables = fakeTables((query) => answerTable(query));
const toastError = vi.fn();

vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: {
    rpc: (...args: unknown[]) => rpc(...args),
    from: (table: string) => tables.from(table),
    auth: { getSession: async () => ({ data: { session: { user: { id: "me" } } } }) },
  },
}));
vi.mock("@/features/toasts", () => ({ toast: { error: (...args: unknown[]) => toastError(...args) } }));

const tasks = await import("../index");

/** Procedure name -> its data, or an OfficeRpcError for a refusal. */
function rpcAnswers(answers: Record<string, unknown>) {
  rpc.mockImplementation(async (name: string) => {
    const answer = answers[name] ?? null;
    return answer instanceof OfficeRpcError
      ? { data: null, error: { message: answer.message, code: answer.code } }
      : { data: answer, error: null };
  });
}

function eventsOf(name: string) {
  const seen: unknown[] = [];
  window.addEventListener(name, (event) => seen.push((event as CustomEvent).detail));
  return seen;
}

beforeEach(() => {
  rpc.mockReset();
  toastError.mockReset();
  tables.queries.length = 0;
  answerTable = () => ({ data: [], error: null });
});

const ref = { accountId: "acc", projectId: "p1", taskId: "t1" };
const config = buildBoardColumnConfig([
  {
    id: "1",
    account_id: "acc",
    key: "todo",
    title: "Da fare",
    description: null,
    color: null,
    agent_role: "none",
    notify: false,
    sort_order: 0,
  },
  {
    id: "2",
    account_id: "acc",
    key: "doing",
    title: "In corso",
    description: null,
    color: null,
    agent_role: "run",
    notify: false,
    sort_order: 1,
  },
]);

describe("task writes", () => {
  it("creates with the signed-in user as assignee and its agents in the same call, then loads them", async () => {
    rpcAnswers({ create_task_atomic: { id: "t1", project_id: "p1", name: "T", status: "todo" } });
    answerTable = (query) =>
      query.table === "agents"
        ? {
            data: [
              { id: "a2", name: "Due" },
              { id: "a1", name: "Uno" },
            ],
            error: null,
          }
        : { data: [{ agent_id: "a1", skill_id: "s1" }], error: null };
    const changed = eventsOf("plinthwick-tasks-changed");
    const payload = tasks.taskWritePayload({
      name: "T",
      start_date: "d",
      end_date: "d",
      color: "c",
      status: "todo",
      progress: 0,
      sort_order: 0,
    });
    const task = await tasks.createTaskAtomic({
      accountId: "acc",
      projectId: "p1",
      taskId: null,
      payload,
      agentIds: ["a1", "a2", "a1"],
    });

    expect(rpc).toHaveBeenCalledWith("create_task_atomic", {
      p_account_id: "acc",
      p_project_id: "p1",
      p_task_id: null,
      p_task_data: payload,
      p_dependencies: [],
      p_assignee_ids: ["me"],
      p_agent_ids: ["a1", "a2"],
    });
    expect(rpc).toHaveBeenCalledTimes(1);
    expect(task.agents?.map((agent) => [agent.id, agent.skill_ids])).toEqual([
      ["a1", ["s1"]],
      ["a2", []],
    ]);
    expect(changed).toContainEqual({ projectId: "p1" });
  });

  it("updates only the defined fields and leaves lists alone unless given", async () => {
    rpcAnswers({ update_task_atomic: { id: "t1", agent_ids: ["a9"] } });
    const task = await tasks.updateTaskAtomic({ ...ref, updates: { name: "N", description: undefined, progress: 0 } });
    expect(rpc).toHaveBeenCalledWith("update_task_atomic", {
      p_account_id: "acc",
      p_task_id: "t1",
      p_updates: { name: "N", progress: 0 },
      p_dependencies: null,
      p_assignee_ids: null,
      p_agent_ids: null,
    });
    expect(task.agent_ids).toEqual(["a9"]);
  });

  it("refuses a move-to-project answer without the moved ids", async () => {
    rpcAnswers({ move_task_to_project: { id: "t1", project_id: "p2" } });
    await expect(tasks.moveTaskToProject(ref, "p2")).rejects.toThrow("Risposta spostamento task non valida");
  });

  it("shows a refusal with a known code in the user's language and keeps the code", async () => {
    rpcAnswers({ approve_task_review_checklist: new OfficeRpcError("any wording", "TK013") });
    const failure = await tasks
      .approveTaskReviewChecklist(ref, { expectedUpdatedAt: "2026-01-01T00:00:00Z", checklist: [], notes: " ok " })
      .catch((error: unknown) => error);
    expect(failure).toMatchObject({
      code: "TK013",
      message: "Il task è stato modificato da un altro membro. Ricarica il task.",
    });
    expect(tasks.isStaleWriteError(failure)).toBe(true);
    expect(rpc.mock.calls[0][1]).toMatchObject({ p_expected_updated_at: "2026-01-01T00:00:00Z", p_notes: "ok" });

    rpcAnswers({ delete_task_atomic: new OfficeRpcError("Dati del task non validi: name.", "TK002") });
    await expect(tasks.deleteTaskAtomic(ref)).rejects.toMatchObject({
      code: "TK002",
      message: "Dati del task non validi: name.",
    });
  });
});

describe("board moves", () => {
  it("stores and publishes the moved states and queues the column agent only when the column changed", async () => {
    rpcAnswers({
      move_task_board_atomic: {
        board: { column_id: "doing", sort_order: 0 },
        states: { t1: { column_id: "doing", sort_order: 0 } },
      },
    });
    const published = eventsOf("plinthwick-board-state");
    const queue = vi.fn(async () => {});
    await tasks.moveTaskToColumn({ ...ref, fromColumn: "todo", toColumn: "Doing", config, queueColumnAgent: queue });
    expect(rpc).toHaveBeenCalledWith("move_task_board_atomic", {
      p_account_id: "acc",
      p_task_id: "t1",
      p_column_id: "doing",
      p_sort_order: null,
      p_sibling_ids: null,
      p_updates: {},
    });
    expect(published).toContainEqual({ projectId: "p1", states: { t1: { column_id: "doing", sort_order: 0 } } });
    expect(tasks.cachedBoardStates("p1").t1).toEqual({ column_id: "doing", sort_order: 0 });
    expect(queue).toHaveBeenCalledWith({
      accountId: "acc",
      projectId: "p1",
      taskId: "t1",
      fromColumn: "todo",
      toColumn: "doing",
      map: config,
    });

    queue.mockClear();
    await tasks.moveTaskToColumn({ ...ref, fromColumn: "doing", toColumn: "doing", config, queueColumnAgent: queue });
    expect(queue).not.toHaveBeenCalled();
  });

  it("shows a failed agent queueing and keeps the move", async () => {
    rpcAnswers({ move_task_board_atomic: { board: { column_id: "doing", sort_order: 0 }, states: {} } });
    const queue = vi.fn(async () => Promise.reject(new Error("")));
    const result = await tasks.moveTaskToColumn({
      ...ref,
      fromColumn: "todo",
      toColumn: "doing",
      config,
      queueColumnAgent: queue,
    });
    await vi.waitFor(() => expect(toastError).toHaveBeenCalledWith("Impossibile spostare la task"));
    expect(result.board.column_id).toBe("doing");
  });

  it("sends only the dates it is given on a board drop", async () => {
    rpcAnswers({ move_task_board_atomic: { board: { column_id: "todo", sort_order: 2 }, states: {} } });
    await tasks.moveTaskOnBoard({
      ...ref,
      toColumn: "todo",
      sortOrder: 2,
      siblingIds: ["a", "b"],
      endDate: "2026-02-01",
    });
    expect(rpc.mock.calls[0][1]).toMatchObject({
      p_sort_order: 2,
      p_sibling_ids: ["a", "b"],
      p_updates: { end_date: "2026-02-01" },
    });
  });

  it("creates a task in a column with that column's progress and publishes its board state", async () => {
    rpcAnswers({ create_task_atomic: { id: "t1", project_id: "p1", name: "T", status: "doing", description: "" } });
    answerTable = (query) =>
      query.table === "task_board_states"
        ? {
            data: { task_id: "t1", project_id: "p1", account_id: "acc", column_id: "doing", sort_order: 4 },
            error: null,
          }
        : { data: [], error: null };
    const queue = vi.fn(async () => {});
    await tasks.createTask({
      accountId: "acc",
      projectId: "p1",
      column: "doing",
      config,
      task: { name: "T" },
      queueColumnAgent: queue,
    });
    expect(rpc.mock.calls[0][1]).toMatchObject({
      p_task_data: { status: "doing", progress: 10, code: false, color: "#26314e" },
    });
    expect(queue).toHaveBeenCalledWith(expect.objectContaining({ fromColumn: null, toColumn: "doing" }));
    expect(tasks.cachedBoardStates("p1").t1).toEqual({ column_id: "doing", sort_order: 4 });
    expect(rpc).not.toHaveBeenCalledWith("get_task_approval", expect.anything());
  });
});

describe("requestTaskApproval", () => {
  const ready = {
    approval_required: true,
    policy: { enabled: true, backlog_column: "awaiting_approval", approver_ids: ["boss"] },
    state: null,
    task: { status: "awaiting_approval", description: "Fai X", review_checklist: [{ text: "X fatto" }], name: "T" },
    project: { id: "p1", account_id: "acc" },
  };

  it.each([
    [{ policy: { ...ready.policy, enabled: false } }, "not_required"],
    [{ approval_required: false }, "not_required"],
    [{ state: { version: 2, status: "pending", approved_version: null, approver_ids: [] } }, "pending"],
    [{ state: { version: 2, status: "approved", approved_version: 2, approver_ids: [] } }, "approved"],
  ])("answers %j without a request", async (change, outcome) => {
    rpcAnswers({ get_task_approval: { ...ready, ...change } });
    await expect(tasks.requestTaskApproval("t1")).resolves.toBe(outcome);
    expect(rpc).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      { task: { ...ready.task, status: "todo" } },
      "La richiesta di approvazione deve partire dallo stato Da approvare.",
    ],
    [
      { task: { ...ready.task, description: "", review_checklist: [] } },
      "Inserisci una descrizione del lavoro da approvare. Aggiungi almeno un criterio nella Checklist revisori.",
    ],
    [
      { policy: { ...ready.policy, approver_ids: [] } },
      "Chiedi a un responsabile del progetto di selezionare almeno un approvatore umano.",
    ],
    [{ task: null }, "Impossibile leggere la revisione del task. Riprova prima di inviare la richiesta."],
  ])("refuses %j", async (change, text) => {
    rpcAnswers({ get_task_approval: { ...ready, ...change } });
    await expect(tasks.requestTaskApproval("t1")).rejects.toThrow(text);
  });

  it("requests approval at the state's version, or 1 without a state", async () => {
    rpcAnswers({ get_task_approval: ready, review_task_approval: null });
    await expect(tasks.requestTaskApproval("t1")).resolves.toBe("requested");
    expect(rpc).toHaveBeenLastCalledWith("review_task_approval", {
      p_task_id: "t1",
      p_action: "request",
      p_expected_version: 1,
      p_note: "",
      p_approver_ids: null,
    });
  });

  it("turns a failed request after a create into the text to show", async () => {
    rpcAnswers({ get_task_approval: { ...ready, policy: { ...ready.policy, approver_ids: [] } } });
    const text = await tasks.requestApprovalAfterCreate({
      id: "t1",
      description: "x",
      review_checklist: [{ text: "y" }],
    });
    expect(text).toBe(
      "Task creato. Richiesta di revisione non inviata: Chiedi a un responsabile del progetto di selezionare almeno un approvatore umano.",
    );
  });
});

describe("loadTaskComments", () => {
  function comments(count: number) {
    return Array.from({ length: count }, (_, n) => ({
      id: `c${String(100 - n).padStart(3, "0")}`,
      author_user_id: n === 0 ? "ghost" : "u1",
      content: "x",
      created_at: `2026-01-01T00:00:${String(59 - n).padStart(2, "0")}Z`,
      updated_at: "",
    }));
  }

  it.each([
    [30, false],
    [31, true],
  ])("with %i older comments reports hasMore %s", async (count, hasMore) => {
    answerTable = (query) => {
      if (query.table === "task_comments") return { data: comments(count), error: null };
      if (query.table === "profiles")
        return { data: [{ id: "u1", email: "u@x", full_name: "U", avatar: null }], error: null };
      return { data: [{ comment_id: "c100", user_id: "u1" }], error: null };
    };
    const page = await tasks.loadTaskComments(ref, { created_at: "2026-01-02T00:00:00Z", id: "c999" });
    expect(page.hasMore).toBe(hasMore);
    expect(page.comments).toHaveLength(30);
    expect(page.comments.at(-1)).toMatchObject({
      id: "c100",
      mention_user_ids: ["u1"],
      author: { id: "ghost", full_name: null },
    });
    expect(page.comments[0].id).toBe("c071");
    expect(page.nextCursor).toEqual(hasMore ? { created_at: page.comments[0].created_at, id: "c071" } : null);
    const read = tables.queries.find((query) => query.table === "task_comments")!;
    expect(stepArgs(read, "limit")).toEqual([31]);
    expect(stepArgs(read, "or")).toEqual([
      'created_at.lt."2026-01-02T00:00:00Z",and(created_at.eq."2026-01-02T00:00:00Z",id.lt."c999")',
    ]);
  });

  it("sends the mentions it reads from the text", async () => {
    rpcAnswers({ save_task_comment: { id: "c1" } });
    const id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    await tasks.saveTaskComment(ref, `ciao ${tasks.mentionMarkup("Anna", id)}`);
    expect(rpc.mock.calls[0][1]).toMatchObject({ p_mention_user_ids: [id], p_comment_id: null });
  });
});

describe("account columns", () => {
  const rows = [{ id: "c1", key: "todo", title: "Da fare" }];

  it("re-reads the columns before saving and refuses a taken title", async () => {
    answerTable = () => ({ data: rows, error: null });
    await expect(
      tasks.saveAccountColumn("acc", null, {
        title: "da fare",
        color: "#123456",
        agentRole: "none",
        notify: false,
        onEnterAction: "none",
      }),
    ).rejects.toThrow("Esiste già una colonna con questo titolo.");
    await expect(
      tasks.saveAccountColumn(null, null, {
        title: "X",
        color: "#123456",
        agentRole: "none",
        notify: false,
        onEnterAction: "none",
      }),
    ).rejects.toThrow("Account non disponibile. Ricarica e riprova.");
    expect(rpc).not.toHaveBeenCalled();
  });

  it("reorders with every id after a swap", async () => {
    answerTable = () => ({ data: [{ id: "a" }, { id: "b" }, { id: "c" }], error: null });
    rpcAnswers({ reorder_account_columns: null });
    await tasks.moveAccountColumn("acc", "a", 1);
    expect(rpc).toHaveBeenCalledWith("reorder_account_columns", { p_account_id: "acc", p_column_ids: ["b", "a", "c"] });
  });
});
