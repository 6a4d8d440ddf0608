import { trimmedOrNull } from "./gitTask";
import { conflictComment, isMergeConflictError } from "./conflicts";

export type GitChatActionId = "discard" | "conflicts" | "reject";

export interface GitChatAction {
  id: GitChatActionId;
  branch?: string;
  source?: string;
  target?: string;
}

export interface GitChatContext {
  canWrite?: boolean;
  gitBranch?: string | null;
  gitBaseBranch?: string | null;
  isLatestAssistant?: boolean;
  inReview?: boolean;
}

export interface GitChatMetadata {
  actions: GitChatActionId[];
  branch?: string;
  source?: string;
  target?: string;
}

const ACTION_IDS: readonly GitChatActionId[] = ["discard", "conflicts", "reject"];
const DISCARD_WORDING =
  /scarta il branch|branch incompleto|non parte più da|discard the branch|discard the incomplete branch|no longer starts from/i;

function quotedAfter(text: string, words: string): string | null {
  const match = new RegExp(`${words}\\s*\`([^\`]*)\``, "i").exec(text);
  return match ? trimmedOrNull(match[1]) : null;
}

type ActionFields = { branch?: string | null; source?: string | null; target?: string | null };

function withFields(id: GitChatActionId, fields: ActionFields): GitChatAction {
  const action: GitChatAction = { id };
  for (const name of ["branch", "source", "target"] as const) {
    const value = fields[name];
    if (value) action[name] = value;
  }
  return action;
}

function metadataActions(metadata: unknown, context: GitChatContext): GitChatAction[] {
  if (!metadata || typeof metadata !== "object" || !Array.isArray((metadata as { actions?: unknown }).actions)) {
    return [];
  }
  const record = metadata as Record<string, unknown>;
  const branch = trimmedOrNull(record.branch) ?? trimmedOrNull(context.gitBranch);
  const source = trimmedOrNull(record.source) ?? trimmedOrNull(context.gitBranch);
  const target = trimmedOrNull(record.target) ?? trimmedOrNull(context.gitBaseBranch);
  return (record.actions as unknown[])
    .filter((id): id is GitChatActionId => ACTION_IDS.includes(id as GitChatActionId))
    .map((id) => {
      if (id === "discard") return withFields(id, { branch });
      if (id === "conflicts") return withFields(id, { source, target });
      return { id };
    });
}

function textActions(content: string, context: GitChatContext): GitChatAction[] {
  const text = (content ?? "").trim();
  if (!text) return [];
  const fragments = [...text.matchAll(/`([^`]*)`/g)].map((match) => match[1].trim()).filter(Boolean);
  const isBranchLike = (name: string) => name.startsWith("feature/") || name.includes("/");
  const existing = quotedAfter(text, "branch esistente");
  const startsFrom = quotedAfter(text, "non parte più da");
  const towards = quotedAfter(text, "verso");
  const gitBranch = trimmedOrNull(context.gitBranch);
  const gitBase = trimmedOrNull(context.gitBaseBranch);
  const actions: GitChatAction[] = [];
  if (DISCARD_WORDING.test(text)) {
    const branch = existing ?? gitBranch ?? fragments.find(isBranchLike) ?? fragments[0];
    actions.push(withFields("discard", { branch, target: startsFrom ?? gitBase }));
  }
  const conflictText =
    isMergeConflictError(text) || text === conflictComment(towards ?? "main") || /conflitto git/i.test(text);
  if (conflictText) {
    const source = gitBranch ?? fragments.find(isBranchLike);
    const target = towards ?? gitBase ?? fragments.find((name) => !isBranchLike(name));
    actions.push(withFields("conflicts", { source, target }));
  }
  return actions;
}

function mergedById(actions: GitChatAction[]): GitChatAction[] {
  const byId = new Map<GitChatActionId, GitChatAction>();
  for (const action of actions) {
    const first = byId.get(action.id);
    byId.set(action.id, first ? { ...action, ...withFields(first.id, first) } : action);
  }
  return [...byId.values()];
}

/** The git buttons an assistant message of a task chat offers. */
export function gitChatActions(content: string, metadata: unknown, context: GitChatContext): GitChatAction[] {
  if (context.canWrite === false) return [];
  const actions = mergedById([...metadataActions(metadata, context), ...textActions(content, context)]);
  if (context.isLatestAssistant && context.inReview && !actions.some((action) => action.id === "reject")) {
    actions.push({ id: "reject" });
  }
  return actions;
}

/** What a failed run's chat message carries so that its buttons survive a reload. */
export function failureChatMetadata(text: string): GitChatMetadata | undefined {
  const actions = textActions(text, {});
  if (actions.length === 0) return undefined;
  const { branch, source, target } = actions[0];
  return {
    actions: actions.map((action) => action.id),
    ...(branch ? { branch } : {}),
    ...(source ? { source } : {}),
    ...(target ? { target } : {}),
  };
}
