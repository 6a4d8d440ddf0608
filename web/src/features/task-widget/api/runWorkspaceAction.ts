// The widget's actions as the main window runs them: here the agent
// runtime, the project folders and the run app are at hand.
import { translate } from "@/platform/i18n/translator";
import { stopAskSession, stopQueueState } from "@/features/agent-runtime";
import { taskChangesPath } from "@/features/board";
import { gitPreviewBranch } from "@/features/git";
import { projectsUsingFolder, startRunApp } from "@/features/run-app";
import { abortTaskRun, startProjectQueue, startTaskAgentWork, taskRunDeps } from "@/features/task-runs";
import type { WorkspaceAction } from "../model/workspaceAction";

/** `openPath` moves this window's pages to a path of the application. */
export async function runWorkspaceAction(action: WorkspaceAction, openPath: (path: string) => void): Promise<void> {
  switch (action.kind) {
    case "queue":
      // The queue runs on in the background; its own toasts tell how it goes.
      void startProjectQueue(action.context, { interactive: false }, taskRunDeps());
      return;
    case "stopQueue":
      stopQueueState(action.projectId);
      await Promise.all(action.taskIds.map((taskId) => abortTaskRun(action.projectId, taskId)));
      return;
    case "stopTask":
      await abortTaskRun(action.projectId, action.taskId);
      if (action.chat) await stopAskSession(action.projectId);
      return;
    case "conversation":
      void startTaskAgentWork(action.context, { ...action.task }, action.message, taskRunDeps(), action.mode);
      return;
    case "run":
      await startRunApp(action.input);
      return;
    case "preview":
      if (!(await projectsUsingFolder(action.cwd))) throw new Error(translate("workspace.connectFolder"));
      await gitPreviewBranch(action.cwd, action.branch, { gitUser: action.gitUser });
      return;
    case "changes":
      openPath(taskChangesPath(action.projectId, action.taskId));
      return;
  }
}
