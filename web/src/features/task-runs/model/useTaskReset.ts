import { useCallback } from "react";
import { translate } from "@/platform/i18n/translator";
import { askConfirmation } from "@/ui/confirm";
import { toast } from "@/features/toasts";
import { resetTaskAgentWork } from "../api/chatWork";
import { useTaskRunContextFor, type RunProject, type RunTaskFacts } from "./useTaskRunContext";

/**
 * Resets a card's agent work after the person confirms: its comments,
 * chats and context, its branch and worktree go, and the task starts over.
 */
export function useTaskReset(projects: readonly RunProject[]) {
  const contextFor = useTaskRunContextFor(projects);
  return useCallback(
    async (task: RunTaskFacts) => {
      const agreed = await askConfirmation(translate("workspace.resetContextConfirm", { name: task.name }), {
        title: translate("workspace.resetContext"),
        confirmLabel: translate("workspace.resetContext"),
        destructive: true,
      });
      if (!agreed) return;
      const context = contextFor(task);
      if (!context) return;
      try {
        await resetTaskAgentWork(context, task.id);
        toast.success(translate("workspace.resetContextSuccess"));
      } catch (failure) {
        const text = failure instanceof Error ? failure.message.trim() : "";
        toast.error(text || translate("workspace.resetContextFailed"));
      }
    },
    [contextFor],
  );
}
