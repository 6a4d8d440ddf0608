import type { ChatMode, TaskRunContext } from "@/features/task-runs";
import type { RunAppInput } from "@/features/run-app";
import type { GitUser } from "@/features/git";

/** The task an agent conversation works on, as the widget knows it. */
export interface ConversationTask {
  id: string;
  name: string;
  project_id: string;
  status: string;
  description?: string | null;
}

/**
 * What the compact widget asks of the workspace. In a secondary window it
 * travels to the main window, which runs the agents, and is run there.
 */
export type WorkspaceAction =
  | { kind: "queue"; context: TaskRunContext }
  | { kind: "stopQueue"; projectId: string; taskIds: string[] }
  | { kind: "stopTask"; projectId: string; taskId: string; chat?: boolean }
  | { kind: "conversation"; context: TaskRunContext; task: ConversationTask; message: string; mode: ChatMode }
  | { kind: "run"; input: RunAppInput }
  | { kind: "preview"; cwd: string; branch: string; gitUser: GitUser }
  | { kind: "changes"; projectId: string; taskId: string };

const KINDS: ReadonlySet<string> = new Set([
  "queue",
  "stopQueue",
  "stopTask",
  "conversation",
  "run",
  "preview",
  "changes",
]);

/** A relayed action as it arrives from another window: only its shape is trusted, never its sender. */
export function isWorkspaceAction(value: unknown): value is WorkspaceAction {
  if (!value || typeof value !== "object") return false;
  const kind = (value as { kind?: unknown }).kind;
  return typeof kind === "string" && KINDS.has(kind);
}
