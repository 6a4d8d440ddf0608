// The answer an office agent call must give: a text, the sources it used,
// a few memories and a few actions, each checked before anything acts on it.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const SOURCE_KINDS = ["project", "task", "message", "comment", "activity", "team", "agent", "person"];
const KEY = /^[A-Za-z0-9_-]{1,64}$/;

// A pattern rather than a check in code, so that the JSON Schema the agent
// host holds the answer to carries the rule as well.
const sourceId = z
  .string()
  .regex(
    new RegExp(
      `^(?:${SOURCE_KINDS.join("|")}):[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$`,
    ),
    {
      message: "invalid-source",
    },
  );
const uuid = z.string().regex(UUID);
const bounded = (max: number) => z.string().min(1).max(max);
const ids = z.array(uuid).max(20);

const createTask = z
  .object({
    type: z.literal("create_task"),
    key: z.string().regex(KEY),
    dependsOnKeys: z.array(z.string().regex(KEY)).max(20),
    dependsOnTaskIds: ids,
    checklist: z.array(bounded(500)).min(1).max(40),
    testerAgentId: uuid.nullable(),
    projectId: uuid,
    taskId: uuid.nullable(),
    title: bounded(200),
    description: bounded(3000),
    assigneeIds: ids,
    agentIds: ids,
    startDate: z.string(),
    endDate: z.string(),
    reason: bounded(1000),
  })
  .refine((action) => action.endDate >= action.startDate, { message: "end-before-start" });

const assignTask = z
  .object({
    type: z.literal("assign_task"),
    projectId: uuid,
    taskId: uuid,
    assigneeIds: ids,
    agentIds: ids,
    reason: bounded(1000),
  })
  .refine((action) => action.assigneeIds.length + action.agentIds.length > 0, { message: "no-collaborator" });

const action = z.union([
  createTask,
  assignTask,
  z.object({ type: z.literal("comment_task"), projectId: uuid, taskId: uuid, content: bounded(4000) }),
  z.object({ type: z.literal("mission"), projectId: uuid, goal: bounded(2000) }),
  z.object({ type: z.literal("delegate"), projectId: uuid, taskId: uuid, instruction: bounded(4000) }),
  z.object({ type: z.literal("request"), projectId: uuid, taskId: uuid, userId: uuid, message: bounded(2000) }),
]);

export const officeAnswerSchema = z.object({
  answer: bounded(16000),
  sourceIds: z.array(sourceId).max(30),
  memories: z.array(z.object({ sourceId, content: bounded(2000) })).max(5),
  actions: z.array(action).max(5),
});

export type OfficeAnswer = z.infer<typeof officeAnswerSchema>;

/** The schema as the agent host checks the answer against it (the rules across actions stay here). */
export function officeAnswerJsonSchema(): Record<string, unknown> {
  return z.toJSONSchema(officeAnswerSchema, { target: "draft-7", io: "input" }) as Record<string, unknown>;
}
type CreateTaskAction = z.infer<typeof createTask>;

const ISSUE_TEXTS: Record<string, string> = {
  "invalid-source": "agentPrompt.invalidSource",
  "end-before-start": "agentPrompt.endBeforeStart",
  "no-collaborator": "agentPrompt.noCollaborator",
};

function planError(actions: readonly OfficeAnswer["actions"][number][]): string | null {
  const created = actions.filter((entry): entry is CreateTaskAction => entry.type === "create_task");
  const byKey = new Map(created.map((entry) => [entry.key, entry]));
  if (byKey.size !== created.length) return "agentPrompt.duplicateTaskKeys";
  for (const entry of created) {
    const missing = entry.dependsOnKeys.some((key) => byKey.get(key)?.projectId !== entry.projectId);
    if (missing) return "agentPrompt.planDependencyMissing";
  }
  // Depth-first over the dependencies by key: a key met again on its own path is a cycle.
  const state = new Map<string, "open" | "done">();
  const cyclic = (key: string): boolean => {
    if (state.get(key) === "done") return false;
    if (state.get(key) === "open") return true;
    state.set(key, "open");
    const found = (byKey.get(key)?.dependsOnKeys ?? []).some(cyclic);
    state.set(key, "done");
    return found;
  };
  return created.some((entry) => cyclic(entry.key)) ? "agentPrompt.planDependencyCycle" : null;
}

/** The checked answer, or the first reason it is refused. */
export function parseOfficeAnswer(value: unknown): { ok: true; answer: OfficeAnswer } | { ok: false; error: string } {
  const parsed = officeAnswerSchema.safeParse(value);
  if (!parsed.success) {
    const issue = parsed.error.issues.find((entry) => ISSUE_TEXTS[entry.message]);
    const path = parsed.error.issues[0]?.path.join(".") ?? "";
    return {
      ok: false,
      error: issue ? translate(ISSUE_TEXTS[issue.message]) : translate("agentPrompt.invalidAnswer", { path }),
    };
  }
  const error = planError(parsed.data.actions);
  return error ? { ok: false, error: translate(error) } : { ok: true, answer: parsed.data };
}
