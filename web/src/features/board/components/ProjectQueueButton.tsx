import { useTranslate } from "@/platform/i18n/locale";
import { useAgentRuntime } from "@/features/agent-runtime";
import { useAuth } from "@/features/auth";
import { projectFolderOf } from "@/features/projects";
import { canStartAgentRuns } from "@/features/task-runs";
import { useAccountColumns } from "@/features/tasks";
import { useKanbanTasks, useToday, type BoardData } from "../hooks/useBoardStore";
import { useQueueControls } from "../hooks/useQueueControls";
import { QueueControls } from "./QueueControls";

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
  const queue = useQueueControls({ projects: data.projects, tasks: kanban, config: columns.agentMap, today });
  const hasFolder = Boolean(projectFolderOf(user?.id, projectId));
  const running = runtime.projects[projectId]?.queueRunning === true;
  const local = canStartAgentRuns();
  return (
    <QueueControls
      compact
      running={queue.running}
      busy={queue.busy}
      queuedCount={queue.queuedCount}
      onRun={() => void queue.run()}
      onStop={() => void queue.stop()}
      remote={queue.remote}
      localDisabled={!local || !hasFolder}
      localTitle={local && !hasFolder && !running ? t("queue.configureFolder") : undefined}
    />
  );
}
