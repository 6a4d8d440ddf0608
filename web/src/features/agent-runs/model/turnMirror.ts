import type { ActivityStep } from "@/features/agents";
import type { ProjectRunState } from "@/features/agent-runtime";
import type { RunMode } from "./promptContext";
import type { TurnView } from "./projectTurn";

function activityLines(steps: readonly ActivityStep[]): string[] {
  return steps.map((step) => (step.isError && step.detail ? `${step.label}: ${step.detail}` : step.label));
}

/**
 * The runtime fields a turn's view goes into: an Ask turn has its own
 * fields; a task turn shows per task, and on the project's own line only
 * while that task is the one running (or nothing else runs).
 */
export function turnMirrorPatch(
  state: ProjectRunState,
  target: { taskId: string | null; mode: RunMode },
  view: TurnView | null,
): Partial<ProjectRunState> {
  const text = view?.text ?? "";
  const steps = view?.steps ?? [];
  if (target.mode === "ask") {
    if (!view) return { askStreamingText: "", askThoughts: [] };
    return {
      askBusy: true,
      askSessionKey: view.sessionKey,
      askAgentName: view.agentName,
      askStreamingText: text,
      askThoughts: steps,
    };
  }
  const patch: Partial<ProjectRunState> = {};
  const { taskId } = target;
  if (taskId) {
    patch.thoughtsByTaskId = { ...state.thoughtsByTaskId, [taskId]: steps };
    patch.streamingByTaskId = { ...state.streamingByTaskId, [taskId]: text };
    if (view) {
      patch.sessionKeyByTaskId = { ...state.sessionKeyByTaskId, [taskId]: view.sessionKey };
      patch.agentNameByTaskId = { ...state.agentNameByTaskId, [taskId]: view.agentName };
      if (view.agentAvatar) patch.agentAvatarByTaskId = { ...state.agentAvatarByTaskId, [taskId]: view.agentAvatar };
    }
  }
  const ownsProjectLine = !state.runningTaskId || state.runningTaskId === taskId;
  if (!ownsProjectLine) return patch;
  patch.streamingText = text;
  patch.thoughts = steps;
  patch.activity = view ? (steps.length ? activityLines(steps) : ["start"]) : [];
  if (view) {
    patch.sessionKey = view.sessionKey;
    patch.runningAgentName = view.agentName;
    patch.runningAgentAvatar = view.agentAvatar;
  }
  return patch;
}
