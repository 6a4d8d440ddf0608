import type { BoardColumnConfig } from "@/features/tasks";
import type { BoardProject } from "../api";
import type { KanbanTask } from "../model/boardTasks";
import { useQueueControls } from "../hooks/useQueueControls";
import { QueueControls } from "./QueueControls";

type LocalRunProps = Pick<Parameters<typeof QueueControls>[0], "compact" | "localDisabled" | "localTitle">;

/**
 * The queue button of the board's tasks. Its own component, so that only a
 * board that shows the button counts the queue and reads the computers it
 * could run on: inside the project page that is the page's header, not the
 * board drawn below it.
 */
export function BoardQueueControls({
  projects,
  tasks,
  config,
  today,
  ...local
}: {
  projects: readonly BoardProject[];
  tasks: readonly KanbanTask[];
  config: BoardColumnConfig;
  today: string;
} & LocalRunProps) {
  const queue = useQueueControls({ projects, tasks, config, today });
  return (
    <QueueControls
      running={queue.running}
      busy={queue.busy}
      queuedCount={queue.queuedCount}
      onRun={() => void queue.run()}
      onStop={() => void queue.stop()}
      remote={queue.remote}
      {...local}
    />
  );
}
