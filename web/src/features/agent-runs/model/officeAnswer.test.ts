import { describe, expect, it } from "vitest";
import { officeAnswerJsonSchema, parseOfficeAnswer } from "./officeAnswer";
import { prepareOperationInput } from "./operationInput";

const P1 = "00000000-0000-4000-8000-000000000001";
const P2 = "00000000-0000-4000-8000-000000000002";
const T1 = "00000000-0000-4000-8000-0000000000f1";

function createTask(key: string, overrides: Record<string, unknown> = {}) {
  return {
    type: "create_task",
    key,
    dependsOnKeys: [],
    dependsOnTaskIds: [],
    checklist: ["La pagina si apre"],
    testerAgentId: null,
    projectId: P1,
    taskId: null,
    title: `Task ${key}`,
    description: "Fare la pagina",
    assigneeIds: [],
    agentIds: [],
    startDate: "2026-12-01",
    endDate: "2026-12-05",
    reason: "Serve",
    ...overrides,
  };
}

function answer(actions: unknown[], extra: Record<string, unknown> = {}) {
  return { answer: "Fatto.", sourceIds: [`task:${T1}`], memories: [], actions, ...extra };
}

describe("parseOfficeAnswer", () => {
  it("accepts a plan whose dependencies by key stay in its project", () => {
    const plan = [createTask("a"), createTask("b", { dependsOnKeys: ["a"] })];
    expect(parseOfficeAnswer(answer(plan)).ok).toBe(true);
  });

  it.each([
    [
      "a source that is not kind:uuid",
      answer([], { sourceIds: ["file:abc"] }),
      "Fonte non valida: usa tipo:uuid della fonte fornita.",
    ],
    [
      "two actions with one key",
      answer([createTask("a"), createTask("a")]),
      "Le chiavi delle attività devono essere uniche.",
    ],
    [
      "a cycle through the keys",
      answer([createTask("a", { dependsOnKeys: ["b"] }), createTask("b", { dependsOnKeys: ["a"] })]),
      "Le dipendenze delle attività contengono un ciclo.",
    ],
    [
      "a dependency of another project",
      answer([createTask("a", { projectId: P2 }), createTask("b", { dependsOnKeys: ["a"] })]),
      "Una dipendenza del piano è assente o appartiene a un altro progetto.",
    ],
    [
      "a due date before the start",
      answer([createTask("a", { endDate: "2026-11-30" })]),
      "La scadenza precede l’inizio.",
    ],
    [
      "an assignment to nobody",
      answer([{ type: "assign_task", projectId: P1, taskId: T1, assigneeIds: [], agentIds: [], reason: "x" }]),
      "Indica almeno un collaboratore.",
    ],
  ])("refuses %s", (_case, value, error) => {
    expect(parseOfficeAnswer(value)).toEqual({ ok: false, error });
  });

  it("refuses more than five actions", () => {
    const many = ["a", "b", "c", "d", "e", "f"].map((key) => createTask(key));
    expect(parseOfficeAnswer(answer(many)).ok).toBe(false);
  });
});

describe("prepareOperationInput", () => {
  const base = { sessionKey: "s", cwd: "/w", taskId: T1, gitEnabled: true, remote: true, mode: "ask" };

  it.each([
    ["development keeps git and remote", "operational_development", {}, { gitEnabled: true, remote: true }],
    ["any other operation runs without them", "operational_review", {}, { gitEnabled: false, remote: false }],
    [
      "a document turn writes in agent mode, git off, light isolation, no MCP",
      "plan_document",
      { documentPath: ".plinthwick/documents/plan/plan.md" },
      { mode: "agent", gitEnabled: false, remote: false, isolation: "light", officeChat: true, mcpServers: [] },
    ],
  ])("%s", (_case, operation, extra, expected) => {
    const prepared = prepareOperationInput(operation, { ...base, ...extra });
    expect(prepared.ok && prepared.input).toMatchObject(expected);
  });

  it.each([
    [
      "without a folder",
      { cwd: "", documentPath: ".plinthwick/documents/analysis/analysis.md" },
      "L’operazione documentale richiede progetto, cartella e task temporaneo.",
    ],
    [
      "on another document",
      { documentPath: ".plinthwick/documents/plan/plan.md" },
      "Il file non corrisponde all’operazione documentale.",
    ],
  ])("refuses an analysis document turn %s", (_case, extra, error) => {
    expect(prepareOperationInput("analysis_document", { ...base, ...extra })).toEqual({ ok: false, error });
  });
});

// The agent host's copy of the schema (a data file of its tests): the host
// holds the agent's answer to exactly what this UI sends it.
const hostSchemaFiles = import.meta.glob("../../../../../agent-host/test/fixtures/office_answer_schema.json", {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

describe("office answer schema for the agent host", () => {
  it("is the one the host's tests check answers against", () => {
    const hostSchema = JSON.parse(Object.values(hostSchemaFiles)[0] ?? "null");
    expect(hostSchema).toEqual(officeAnswerJsonSchema());
  });
});
