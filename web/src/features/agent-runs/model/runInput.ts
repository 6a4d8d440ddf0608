import { projectIsolation, type ProjectIsolation } from "@/features/project-settings";
import { readPersistedSetting } from "@/platform/store/persistedSetting";
import type { RunMode } from "./promptContext";
import type { SkillBody } from "./turnMessage";

export type TurnPurpose = "operational_development" | "project_chat_ask" | "project_chat_agent";

/** Under which purpose a turn is tracked: a task's work, or a project chat question or job. */
export function turnPurpose(taskId: string | null | undefined, mode: RunMode): TurnPurpose {
  if (taskId) return "operational_development";
  return mode === "ask" ? "project_chat_ask" : "project_chat_agent";
}

/** Only work on a task and a project chat in agent mode may touch git or run for a teammate. */
export function purposeMayUseGit(purpose: TurnPurpose): boolean {
  return purpose === "operational_development" || purpose === "project_chat_agent";
}

export function projectIsolationFor(userId: string | null | undefined, projectId: string): ProjectIsolation {
  if (!userId) return "light";
  return readPersistedSetting(projectIsolation, userId)[projectId] ?? "light";
}

export type AgentRunImage = {
  mimeType: string;
  data: string;
  fileName: string;
  attachmentId: string;
  commentId: string | null;
};
export type AgentRunPrototype = { materialId: string; versionId: string; version: number; title: string; html: string };

export type AgentRunInputParts = {
  sessionKey: string;
  message: string;
  promptContext?: { request: string; content: string };
  cwd: string | null;
  systemPrompt: string;
  capabilityProfile: Record<string, unknown>;
  qualityReview?: unknown;
  agentId?: string | null;
  taskId?: string | null;
  skillBodies: SkillBody[];
  provider: string;
  model: string;
  images?: AgentRunImage[];
  prototypes?: AgentRunPrototype[];
  mode: RunMode;
  mcpServers: unknown[];
  remote: boolean;
  gitEnabled: boolean;
  isolation: ProjectIsolation;
  accountId: string;
  projectId: string;
};

/** The `input` of a prompt, its fields in their fixed order and absent values left out. */
export function buildAgentRunInput(parts: AgentRunInputParts): Record<string, unknown> {
  const mayUseGit = purposeMayUseGit(turnPurpose(parts.taskId, parts.mode));
  const remote = mayUseGit && parts.remote;
  const entries: Array<[string, unknown]> = [
    ["sessionKey", parts.sessionKey],
    ["message", parts.message],
    ["promptContext", parts.promptContext],
    ["cwd", parts.cwd ?? undefined],
    ["systemPrompt", parts.systemPrompt],
    ["capabilityProfile", parts.capabilityProfile],
    ["qualityReview", parts.qualityReview],
    ["agentId", parts.agentId ?? undefined],
    ["taskId", parts.taskId ?? undefined],
    ["skillBodies", parts.skillBodies],
    ["provider", parts.provider],
    ["model", parts.model],
    ["images", parts.images?.length ? parts.images : undefined],
    ["prototypes", parts.prototypes?.length ? parts.prototypes : undefined],
    ["mode", parts.mode],
    ["mcpServers", parts.mcpServers],
    ["remote", remote],
    ["gitEnabled", mayUseGit && parts.gitEnabled],
    ["isolation", remote ? undefined : parts.isolation],
    ["accountId", parts.accountId],
    ["projectId", parts.projectId],
  ];
  return Object.fromEntries(entries.filter(([, value]) => value !== undefined));
}
