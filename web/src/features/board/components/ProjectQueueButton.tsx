import { useTranslate } from "@/platform/i18n/locale";
import { useAgentRuntime } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { projectFolderOf } from "@/features/project-settings";
import { canStartAgentRuns } from "@/features/task-runs";
import { useAccountColumns } from "@/features/tasks";
import { useKanbanTasks, useToday, type BoardData } from "../hooks/useBoardStore";
import { BoardQueueControls } from "./BoardQueueControls";

/**
 * The project page's compact queue button: runs the project's queue on this
 * computer once the project has its folder here, or on a teammate's.
 */
export function ProjectQueueButton({ projectId, data }: { projectId: string; data: BoardData }) {
  const t = useTranslate();
  const { user } = useAuth();
  const today = useToday();
  const columns = useAccountColumns();
  const runtime = useAgentRuntime();
  const kanban = useKanbanTasks(data, today);
  const hasFolder = Boolean(projectFolderOf(user?.id, projectId));
  const running = runtime.projects[projectId]?.queueRunning === true;
  const local = canStartAgentRuns();
  return (
    <BoardQueueControls
      projects={data.projects}
      tasks={kanban}
      config={columns.agentMap}
      today={today}
      compact
      localDisabled={!local || !hasFolder}
      localTitle={local && !hasFolder && !running ? t("queue.configureFolder") : undefined}
    />
  );
}
