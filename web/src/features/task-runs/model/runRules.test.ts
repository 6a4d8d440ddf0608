import { describe, expect, it } from "vitest";
import type { BoardColumnConfig } from "@/features/tasks";
import {
  nextQueueAction,
  queueableAgentTasks,
  taskRunBlockReason,
  unassignedMoveBackMessage,
  type RuleTask,
} from "./runRules";

const config = { queue: "todo", run: "run", review: "review", done: "done", error: "error" } as BoardColumnConfig;
const today = "2026-12-15";
const base: RuleTask = { id: "t", name: "T", status: "todo", start_date: today, agent_ids: ["a1"], assignee_ids: [] };

describe("taskRunBlockReason", () => {
  it.each([
    ["no agent", { agent_ids: [] }, "Assegna la task a un agente AI per farla eseguire."],
    [
      "in review",
      { status: "review" },
      "La review è gestita da un umano. Sposta la task in To do solo dopo una verifica.",
    ],
    [
      "in error",
      { status: "error" },
      "La task è bloccata da un errore. Spostala in To do per farla eseguire di nuovo all’agente.",
    ],
    ["done", { status: "done" }, "La task è già completata."],
    ["elsewhere", { status: "backlog" }, "Sposta la task in To do quando è pronta per l’agente."],
    [
      "starting tomorrow",
      { start_date: "2026-12-16" },
      "L’agente la esegue dal 2026-12-16, la data di inizio nel Gantt.",
    ],
    ["starting tomorrow but in the run column", { start_date: "2026-12-16", status: "run" }, null],
    ["due", {}, null],
  ])("%s", (_label, change, reason) => {
    expect(taskRunBlockReason({ ...base, ...change }, today, config)).toBe(reason);
  });
});

describe("queueableAgentTasks", () => {
  it("keeps the user's due agent tasks of the queue column by date, board order and name", () => {
    const tasks: RuleTask[] = [
      { ...base, id: "late", name: "B", start_date: "2026-12-16" },
      { ...base, id: "others", name: "C", assignee_ids: ["u2"] },
      { ...base, id: "mine", name: "Z", assignee_ids: ["u1"], boardSortOrder: 2 },
      { ...base, id: "nobody", name: "A", boardSortOrder: 2 },
      { ...base, id: "earlier", name: "Y", start_date: "2026-12-01", boardSortOrder: 9 },
      { ...base, id: "temporary", classification: "temporary" },
      { ...base, id: "no-agent", agent_ids: [] },
      { ...base, id: "running", status: "run" },
    ];
    expect(queueableAgentTasks(tasks, "u1", today, config).map((task) => task.id)).toEqual([
      "earlier",
      "nobody",
      "mine",
    ]);
  });
});

describe("unassignedMoveBackMessage", () => {
  it("sends back a teammate's agent task dragged into the run column", () => {
    expect(unassignedMoveBackMessage({ ...base, assignee_ids: ["u2"] }, "run", "u1", config)).toBe(
      "Questa task non è assegnata a te. L’ho riportata indietro.",
    );
    expect(unassignedMoveBackMessage({ ...base, assignee_ids: [] }, "run", "u1", config)).toBeNull();
    expect(unassignedMoveBackMessage({ ...base, assignee_ids: ["u2"] }, "review", "u1", config)).toBeNull();
  });
});

describe("nextQueueAction", () => {
  it.each([
    [{ aborted: true, pending: [{ id: "a" }], runningTaskIds: [] }, { kind: "stop" }],
    [{ aborted: false, pending: [], runningTaskIds: [] }, { kind: "stop" }],
    [{ aborted: false, pending: [{ id: "a" }], runningTaskIds: ["x"] }, { kind: "wait-idle" }],
    [
      { aborted: false, pending: [{ id: "a" }, { id: "b" }], runningTaskIds: [] },
      { kind: "run", taskId: "a" },
    ],
  ])("%o", (state, action) => {
    expect(nextQueueAction(state)).toEqual(action);
  });
});
