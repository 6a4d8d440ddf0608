import { useEffect, useState, type ReactNode } from "react";
import { LoaderCircle } from "lucide-react";
import { useLocale } from "@/platform/i18n/locale";
import type { AccountAgent } from "@/features/agents";
import { taskDiffStat } from "@/features/git";
import { columnColorOf, columnTitle, normalizeColumnKey, type ColumnDefinition } from "@/features/tasks";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { elapsedText } from "../model/recentTasks";
import type { WidgetTask } from "../hooks/useCompactTaskWidget";

interface BoardProjectFacts {
  id: string;
  name: string;
  color?: string | null;
}

export interface TaskStatusBoardProps {
  tasks: readonly WidgetTask[];
  projects: readonly BoardProjectFacts[];
  showProjectLogo: boolean;
  columnDefs: readonly ColumnDefinition[];
  agentMap: ReadonlyMap<string, AccountAgent>;
  runningTaskIds: ReadonlySet<string>;
  startedAtByTaskId: Readonly<Record<string, number>>;
  loading: boolean;
  error: string | null;
  onOpenTask(taskId: string): void;
  toolbar?: ReactNode;
}

/** The current time, ticking every second only while something runs. */
function useTicker(active: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  return now;
}

/** The person's recent tasks, one compact row each: column, number and name, project, agent and time. */
export function TaskStatusBoard(props: TaskStatusBoardProps) {
  const { t, locale } = useLocale();
  const anyRunning = props.tasks.some((task) => props.runningTaskIds.has(task.id));
  const now = useTicker(anyRunning);
  const clock = new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit" });
  const titleOf = (status: string) => {
    const found = columnTitle(status, props.columnDefs);
    return "title" in found ? found.title : t(found.titleKey);
  };

  return (
    <section className="flex min-h-0 flex-col" data-testid="task-status-board">
      {props.toolbar ? <div className="flex items-center gap-2 border-b px-3 py-2">{props.toolbar}</div> : null}
      {props.error ? (
        <p role="alert" className="px-3 py-2 text-sm text-destructive">
          {props.error}
        </p>
      ) : null}
      {props.loading && props.tasks.length === 0 ? (
        <div className="flex justify-center p-6" role="status">
          <LoaderCircle className="size-5 animate-spin text-muted-foreground" aria-hidden />
        </div>
      ) : props.tasks.length === 0 ? (
        <div className="p-6 text-center text-sm">
          <p className="font-medium">{t("widget.empty")}</p>
          <p className="text-muted-foreground">{t("widget.emptyBody")}</p>
        </div>
      ) : (
        <ul className="min-h-0 flex-1 divide-y overflow-y-auto">
          {props.tasks.map((task) => {
            const running = props.runningTaskIds.has(task.id);
            const project = props.projects.find((entry) => entry.id === task.project_id);
            const agent = task.agent_ids.map((id) => props.agentMap.get(id)).find(Boolean);
            const stat = taskDiffStat(task as Parameters<typeof taskDiffStat>[0]);
            const started = props.startedAtByTaskId[task.id];
            const elapsed = running && started ? elapsedText(now - started) : null;
            const changed = task.updated_at || task.created_at;
            const role = props.columnDefs.find((entry) => entry.id === normalizeColumnKey(task.status))?.agentRole;
            return (
              <li key={task.id}>
                <button
                  type="button"
                  data-testid="task-status-row"
                  data-task-id={task.id}
                  title={t("widget.edit")}
                  className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm hover:bg-accent"
                  onClick={() => props.onOpenTask(task.id)}
                >
                  <span
                    aria-hidden
                    className={mergeClassNames("size-2.5 shrink-0 rounded-full", running && "animate-pulse")}
                    style={{ background: columnColorOf(task.status, props.columnDefs) }}
                  />
                  <span className="min-w-0 flex-1">
                    <span className="block truncate">
                      {task.task_number ? <span className="text-muted-foreground">#{task.task_number} </span> : null}
                      {task.name}
                    </span>
                    <span className="flex items-center gap-1 truncate text-xs text-muted-foreground">
                      {project ? (
                        <>
                          {props.showProjectLogo ? (
                            <span
                              aria-hidden
                              className="size-2 rounded-full"
                              style={{ background: project.color ?? "#64748b" }}
                            />
                          ) : null}
                          <span className="truncate">{project.name}</span>
                        </>
                      ) : null}
                      {agent ? (
                        <span className="truncate">
                          · {agent.avatar} {agent.name}
                        </span>
                      ) : null}
                    </span>
                  </span>
                  <span
                    className="shrink-0 rounded-full border px-2 py-0.5 text-[11px]"
                    data-role={role ?? "none"}
                    data-testid="task-status-column"
                  >
                    {titleOf(task.status)}
                  </span>
                  <span className="w-16 shrink-0 text-right text-xs tabular-nums text-muted-foreground">
                    {elapsed ? (
                      <span className="inline-flex items-center gap-1" title={t("widget.runningFor", { elapsed })}>
                        <LoaderCircle className="size-3 animate-spin" aria-hidden />
                        {elapsed}
                      </span>
                    ) : changed ? (
                      clock.format(new Date(changed))
                    ) : null}
                  </span>
                  {stat && (stat.additions > 0 || stat.deletions > 0) ? (
                    <span className="shrink-0 text-xs tabular-nums">
                      <span className="text-emerald-600">+{stat.additions}</span>{" "}
                      <span className="text-destructive">−{stat.deletions}</span>
                    </span>
                  ) : null}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
