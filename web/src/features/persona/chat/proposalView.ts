// What a task proposal card shows, worked out from the proposal, its
// answer's other proposals and the names the card could read: the target,
// the dependencies, the tester, the participants, the notes, and whether it
// can be applied at all.
import { translate } from "@/platform/i18n/translator";
import type { ProjectPerson } from "./defaultAssignee";
import type { CreateTaskProposal, TaskProposal } from "./proposals";

/** Names the card read from the backend, by id; an id missing here is not (or no longer) readable. */
export type ProposalNames = {
  projects: ReadonlyMap<string, string>;
  tasks: ReadonlyMap<string, string>;
  people: ReadonlyMap<string, string>;
  agents: ReadonlyMap<string, string>;
};

export type Participant = { id: string; kind: "person" | "agent"; name: string | null };

export type ProposalView = {
  heading: string;
  /** "Progetto: …" for a new task; null for a proposal on an existing task. */
  projectLine: string | null;
  /** Markdown: the reason, or the comment to publish. */
  body: string;
  dependencies: string[];
  tester: string | null;
  participants: Participant[];
  notes: string[];
  buttonLabel: string;
  available: boolean;
};

export const proposalNameIds = (proposal: TaskProposal) => ({
  projects: [proposal.projectId],
  tasks: [...(proposal.type === "create_task" ? (proposal.dependsOnTaskIds ?? []) : [proposal.taskId])],
  people: proposal.type === "comment_task" ? [] : (proposal.assigneeIds ?? []),
  agents: [
    ...(proposal.type === "comment_task" ? [] : (proposal.agentIds ?? [])),
    ...(proposal.type === "create_task" && proposal.testerAgentId ? [proposal.testerAgentId] : []),
  ],
});

const BUTTON = {
  create_task: "tobbin.createTask",
  assign_task: "tobbin.addCollaborators",
  comment_task: "tobbin.publishSolution",
} as const;

function dependencies(proposal: CreateTaskProposal, siblings: unknown[], names: ProposalNames): string[] {
  const byKey = new Map(
    siblings
      .filter((action): action is CreateTaskProposal => (action as CreateTaskProposal)?.type === "create_task")
      .filter((action) => typeof action.key === "string")
      .map((action) => [action.key!, action.title] as const),
  );
  const fromKeys = (proposal.dependsOnKeys ?? []).map((key) => byKey.get(key));
  const fromTasks = (proposal.dependsOnTaskIds ?? []).map((id) => names.tasks.get(id));
  return [...fromKeys, ...fromTasks].filter((title): title is string => !!title);
}

function participants(proposal: TaskProposal, names: ProposalNames, extra: ProjectPerson | null): Participant[] {
  if (proposal.type === "comment_task") return [];
  const unique = (ids: string[] | undefined) => [...new Set(ids ?? [])];
  const people = unique(proposal.assigneeIds).map((id) => ({
    id,
    kind: "person" as const,
    name: names.people.get(id) ?? null,
  }));
  if (extra && !people.some((person) => person.id === extra.id))
    people.push({ id: extra.id, kind: "person", name: extra.name });
  return [
    ...people,
    ...unique(proposal.agentIds).map((id) => ({ id, kind: "agent" as const, name: names.agents.get(id) ?? null })),
  ];
}

export type ProposalViewOptions = {
  /** Drops the notes an Autopilot card says in its own status block. */
  inAutopilot?: boolean;
  /**
   * For a new task applied from the card: the user's default assignee when it
   * is a person of the project (it joins the participants), or null while none
   * valid is chosen (the task cannot be created yet). Left out, it is not asked.
   */
  defaultAssignee?: ProjectPerson | null;
};

/**
 * The card's content. `siblings` are the answer's actions, where a new
 * task finds the proposals it depends on by key.
 */
export function proposalView(
  proposal: TaskProposal,
  siblings: unknown[],
  names: ProposalNames,
  { inAutopilot = false, defaultAssignee }: ProposalViewOptions = {},
): ProposalView {
  const taskName = proposal.type === "create_task" ? null : (names.tasks.get(proposal.taskId) ?? null);
  const asksDefault = proposal.type === "create_task" && defaultAssignee !== undefined;
  const people = participants(proposal, names, asksDefault ? (defaultAssignee ?? null) : null);
  const notes: string[] = [];
  if (!inAutopilot && proposal.type !== "comment_task") {
    if (proposal.type === "assign_task")
      notes.push(translate("tobbin.reasonPublishedIn", { task: taskName ?? translate("tobbin.originalTask") }));
    notes.push(translate("tobbin.agentsNotStarted"));
  }
  const create = proposal.type === "create_task" ? proposal : null;
  const targetKnown = create ? names.projects.has(proposal.projectId) : taskName !== null;
  return {
    heading: create ? create.title : (taskName ?? translate("tobbin.taskUnavailable")),
    projectLine: create
      ? translate("tobbin.projectLine", {
          name: names.projects.get(create.projectId) ?? translate("tobbin.notAvailable"),
        })
      : null,
    body: proposal.type === "comment_task" ? proposal.content : (proposal.reason ?? ""),
    dependencies: create ? dependencies(create, siblings, names) : [],
    tester: create
      ? ((create.testerAgentId && names.agents.get(create.testerAgentId)) ?? translate("autonomy.testerNeeded"))
      : null,
    participants: people,
    notes,
    buttonLabel: translate(BUTTON[proposal.type]),
    available:
      targetKnown && people.every((person) => person.name !== null) && (!asksDefault || defaultAssignee !== null),
  };
}
