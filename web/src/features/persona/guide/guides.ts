// The persona's step-by-step guides: which control each step points at and
// what it says, and the requests that start one.

export type GuideKind = "project" | "task" | "assign";

export type GuideRequest = {
  kind: GuideKind;
  accountId: string;
  /** For "task" and "assign". */
  projectId?: string;
  /** For "assign". */
  taskId?: string;
};

export type GuideStep = { target: string; text: string };
export type Guide = { title: string; steps: GuideStep[] };

/** Window event (and desktop event to "main") that starts a guide. */
export const TOBBIN_GUIDE_EVENT = "plinthwick:tobbin-guide";

export const GUIDES: Record<GuideKind, Guide> = {
  project: {
    title: "tobbin.projectTitle",
    steps: [
      { target: "new-project", text: "tobbin.project1" },
      { target: "blank-project", text: "tobbin.project2" },
      { target: "project-form", text: "tobbin.project3" },
      { target: "save-project", text: "tobbin.project4" },
    ],
  },
  task: {
    title: "tobbin.taskTitle",
    steps: [
      { target: "new-task", text: "tobbin.task1" },
      { target: "task-form", text: "tobbin.task2" },
      { target: "save-task", text: "tobbin.task3" },
    ],
  },
  assign: {
    title: "tobbin.assignTitle",
    steps: [
      { target: "task-assignees", text: "tobbin.assign1" },
      { target: "people-picker", text: "tobbin.assign2" },
      { target: "save-task", text: "tobbin.assign3" },
    ],
  },
};

export const GUIDE_KINDS = Object.keys(GUIDES) as GuideKind[];

const filled = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

/** The request when it is whole and of this account; anything else starts nothing. */
export function parseGuideRequest(value: unknown, accountId: string): GuideRequest | null {
  if (!value || typeof value !== "object") return null;
  const { kind, accountId: account, projectId, taskId } = value as Record<string, unknown>;
  if (kind !== "project" && kind !== "task" && kind !== "assign") return null;
  if (account !== accountId) return null;
  if (kind === "project") return { kind, accountId };
  if (!filled(projectId)) return null;
  if (kind === "task") return { kind, accountId, projectId };
  return filled(taskId) ? { kind, accountId, projectId, taskId } : null;
}

/** The page a guide starts on, when it needs one. */
export function guideStartPath(request: GuideRequest): string | null {
  if (request.kind === "project" || !request.projectId) return null;
  const project = `/projects/${encodeURIComponent(request.projectId)}`;
  return request.kind === "assign" && request.taskId
    ? `${project}?task=${encodeURIComponent(request.taskId)}`
    : project;
}

export function guideToastId(accountId: string, requestNumber: number, step: number): string {
  return `tobbin-guide:${accountId}:${requestNumber}:${step}`;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** What the step's bubble says and offers: waiting for its control, then "next" or "done". */
export function guideStepView(guide: Guide, step: number, seen: boolean, t: Translate) {
  const last = step === guide.steps.length - 1;
  const text = t(guide.steps[step].text);
  return {
    text: seen ? text : `${text}\n\n${t("tobbin.waitingControl")}`,
    action: last ? ("done" as const) : seen ? ("next" as const) : null,
  };
}

/** Which guides the picker offers, given where the user can go. */
export function availableGuides(input: {
  projectView: boolean;
  projectKnown: boolean;
  taskKnown: boolean;
}): Record<GuideKind, boolean> {
  const task = input.projectView && input.projectKnown;
  return { project: true, task, assign: task && input.taskKnown };
}
