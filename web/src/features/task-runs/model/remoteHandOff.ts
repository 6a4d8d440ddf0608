// A task started where no agent can run (a browser, a computer without the
// agent host): the user picks another computer and the task goes there.
import { orderRunnersForPin } from "@/features/runners";
import { translate } from "@/platform/i18n/translator";
import {
  agentChoiceHint,
  taskAgentsFor,
  type ChoiceAgent,
  type ChoiceResult,
  type PickerAnswer,
  type PickerRequest,
  type RunnerCandidate,
} from "./agentChoice";
import type { RunTaskRecord, TaskRunContext } from "./taskRun";

export type HandOffDeps = {
  agents: (context: TaskRunContext) => Promise<readonly ChoiceAgent[]>;
  taskProvider: (context: TaskRunContext, taskId: string) => string | null;
  pinnedRunner: (taskId: string) => Promise<string | null>;
  candidates: (
    context: TaskRunContext,
    agents: readonly ChoiceAgent[],
    taskProvider: string | null,
  ) => Promise<{ runners: RunnerCandidate[]; provider: string }>;
  pick: ((request: PickerRequest) => Promise<PickerAnswer>) | null;
  send: (
    context: TaskRunContext,
    task: RunTaskRecord,
    choice: Extract<ChoiceResult, { kind: "remote" }>,
    message: string,
  ) => Promise<void>;
  showError: (text: string) => void;
};

/** Answers whether the task was sent to another computer. */
export async function handTaskToRunner(
  context: TaskRunContext,
  task: RunTaskRecord,
  message: string,
  deps: HandOffDeps,
): Promise<boolean> {
  const chosen = taskAgentsFor(await deps.agents(context), task, { message });
  if (chosen.mentioned && chosen.agents.length === 0) {
    deps.showError(agentChoiceHint(context.projectName, task, { mentioned: true }));
    return false;
  }
  const taskProvider = chosen.agents.length ? null : deps.taskProvider(context, task.id);
  const [pinned, found] = await Promise.all([
    deps.pinnedRunner(task.id),
    deps.candidates(context, chosen.agents, taskProvider),
  ]);
  const ordered = orderRunnersForPin(found.runners, pinned);
  if (!deps.pick) {
    deps.showError(translate("agentModels.noRunnersOnline"));
    return false;
  }
  const [first] = chosen.agents;
  const answer = await deps.pick({
    agent: first
      ? {
          id: first.id,
          name: first.name,
          avatar: first.avatar ?? null,
          provider: first.provider ?? "",
          model: first.model ?? "",
        }
      : null,
    initial: null,
    reason: ordered.reason,
    catalog: { available: false, providers: [] },
    runners: ordered.runners,
    provider: found.provider || null,
  });
  if (answer?.kind !== "runner") return false;
  const agentId = chosen.mentioned && chosen.agents.length === 1 ? first.id : null;
  await deps.send(context, task, { kind: "remote", runner: answer.runner, agentId }, message);
  return true;
}
