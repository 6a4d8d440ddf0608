import { memo, useState, type MouseEvent, type PointerEvent } from "react";
import { FolderKanban } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { KanbanTask } from "../model/boardTasks";
import type { ActivityStep } from "@/features/agents";
import { ApprovalBadge } from "@/features/task-approvals";
import { AgentAvatarImage } from "@/features/avatars";
import { ChecklistControl } from "./ChecklistControl";
import { DiffStat } from "@/features/git";
import type { ChangeSize } from "../model/cardFacts";
import { ElapsedTime, MergingIndicator, RunningIndicator } from "./CardRunState";

const VISIBLE_ASSIGNEES = 4;

/** What a card does on the pointer: one object for every card of a board, so cards redraw only when they change. */
export interface CardHandlers {
  onPointerDown(task: KanbanTask, event: PointerEvent<HTMLElement>): void;
  onClick(task: KanbanTask, event: MouseEvent<HTMLElement>): void;
  onDoubleClick(task: KanbanTask, event: MouseEvent<HTMLElement>): void;
  onContextMenu(task: KanbanTask, event: MouseEvent<HTMLElement>): void;
  onOpenChecklist(taskId: string): void;
}

export interface TaskCardProps {
  task: KanbanTask;
  index: number;
  columnColor: string;
  showProject: boolean;
  mini: boolean;
  /** Drawn under its parent in a family. */
  nested: boolean;
  overdue: number;
  approval?: { status: string; version: number };
  cover: string | null;
  names: ReadonlyMap<string, string>;
  /** The account's agents by id, for the cards' agent assignees. */
  agentFaces: ReadonlyMap<string, AgentFace>;
  /** Ids of the account's people online now. */
  online: ReadonlySet<string>;
  selected: boolean;
  multiSelected: boolean;
  canWrite: boolean;
  canVerify: boolean;
  queueInactive: boolean;
  hidden: boolean;
  running: boolean;
  queued: boolean;
  merging: boolean;
  merged: boolean;
  /** The task's branch is in neither the local repository nor its remote. */
  missingBranch: boolean;
  diffStat: ChangeSize | null;
  startedAt: number | null;
  reasoning: readonly ActivityStep[] | undefined;
  handlers: CardHandlers;
}

export interface AgentFace {
  name: string;
  avatar: string;
}

/** One task on the board. */
export const TaskCard = memo(function TaskCard(props: TaskCardProps) {
  const t = useTranslate();
  const { task, handlers } = props;
  const tagAccent = task.tags[0]?.color;
  return (
    <article
      data-card-id={task.id}
      data-card-index={props.index}
      data-testid="task-card"
      aria-selected={props.selected || props.multiSelected}
      title={props.queueInactive ? t("kanban.notAssignedQueue") : undefined}
      hidden={props.hidden}
      data-branch-missing={props.missingBranch || undefined}
      // A card whose branch is gone can be selected, not dragged or opened.
      onPointerDown={(event) => (props.missingBranch ? undefined : handlers.onPointerDown(task, event))}
      onClick={(event) => handlers.onClick(task, event)}
      onDoubleClick={(event) => (props.missingBranch ? undefined : handlers.onDoubleClick(task, event))}
      onContextMenu={(event) => handlers.onContextMenu(task, event)}
      className={mergeClassNames(
        "select-none rounded-lg border bg-card p-3 text-sm shadow-sm transition-shadow hover:shadow-md",
        props.overdue > 0 && "border-l-[3px] border-l-destructive",
        (props.selected || props.multiSelected) && "ring-2 ring-primary",
        (props.queueInactive || props.missingBranch) && "opacity-55",
        props.canWrite && !props.missingBranch && "cursor-grab",
      )}
      style={{
        background: `color-mix(in srgb, ${props.columnColor} 5%, var(--color-card))`,
        borderColor:
          props.overdue > 0 ? undefined : `color-mix(in srgb, ${props.columnColor} 18%, var(--color-border))`,
        boxShadow: tagAccent ? `inset 3px 0 0 ${tagAccent}` : undefined,
      }}
    >
      {props.mini ? <MiniBody {...props} /> : <FullBody {...props} />}
      {!props.mini && task.review_checklist && task.review_checklist.length > 0 ? (
        <ChecklistControl task={task} canVerify={props.canVerify} onOpen={() => handlers.onOpenChecklist(task.id)} />
      ) : null}
      {!props.mini ? <CardFooter {...props} /> : null}
    </article>
  );
}, sameCard);

/**
 * A card redraws when its own facts change; of the account's names, agents
 * and presence, only those of its assignees count, so a person coming online
 * redraws only their own cards.
 */
function sameCard(before: TaskCardProps, after: TaskCardProps): boolean {
  const keys = Object.keys(after) as (keyof TaskCardProps)[];
  if (keys.length !== Object.keys(before).length) return false;
  for (const key of keys) {
    if (key !== "names" && key !== "online" && key !== "agentFaces" && before[key] !== after[key]) return false;
  }
  return (
    after.task.assignee_ids.every(
      (id) => before.online.has(id) === after.online.has(id) && before.names.get(id) === after.names.get(id),
    ) && after.task.agent_ids.every((id) => before.agentFaces.get(id) === after.agentFaces.get(id))
  );
}

function MiniBody({ task, showProject, nested }: TaskCardProps) {
  return (
    <div className="flex min-w-0 items-center gap-2">
      {nested ? null : <FolderKanban className="size-3.5 shrink-0 text-muted-foreground" aria-hidden />}
      <span className="shrink-0 text-xs text-muted-foreground">#{task.task_number}</span>
      <span className="truncate font-medium" data-testid="task-card-name">
        {task.name}
      </span>
      {showProject ? <span className="ml-auto truncate text-xs text-muted-foreground">{task.projectName}</span> : null}
    </div>
  );
}

function FullBody(props: TaskCardProps) {
  const t = useTranslate();
  const { task } = props;
  return (
    <>
      {props.cover ? <CoverImage src={props.cover} /> : null}
      <div className="mb-1 flex items-center gap-1 text-xs text-muted-foreground">
        <span data-drag-handle>#{task.task_number}</span>
        {task.tags.slice(0, 3).map((tag) => (
          <span
            key={tag.id}
            className="rounded-full px-2 py-0.5"
            style={{ background: `${tag.color}22`, color: tag.color }}
          >
            {tag.name}
          </span>
        ))}
      </div>
      <p className="line-clamp-2 font-medium" data-testid="task-card-name">
        {task.name}
      </p>
      {task.classification === "temporary" ? (
        <span className="mt-1 inline-block rounded bg-secondary px-1.5 text-xs">{t("kanban.temporary")}</span>
      ) : null}
      {props.showProject ? (
        <span
          className="mt-1 inline-block max-w-full truncate rounded px-1.5 text-xs"
          style={{
            background: `color-mix(in srgb, ${task.projectColor} 18%, var(--color-card))`,
            color: `color-mix(in srgb, ${task.projectColor} 70%, black)`,
          }}
        >
          {task.projectName}
        </span>
      ) : null}
      {task.description ? <p className="mt-1 line-clamp-2 text-xs text-muted-foreground">{task.description}</p> : null}
      {props.overdue > 0 ? (
        <p className="mt-1 text-xs font-medium text-destructive">
          {props.overdue === 1 ? t("kanban.overdueDay") : t("kanban.overdueDays", { days: props.overdue })}
        </p>
      ) : null}
      <ApprovalBadge approval={props.approval} />
    </>
  );
}

/** The task's first image; one that cannot be shown says so, with the reason as its tooltip. */
function CoverImage({ src }: { src: string }) {
  const t = useTranslate();
  const [failure, setFailure] = useState<string | null>(null);
  if (failure !== null)
    return (
      <p className="mb-2 rounded-md bg-secondary p-2 text-center text-xs text-muted-foreground" title={failure}>
        {t("kanban.previewUnavailable")}
      </p>
    );
  return (
    <img
      src={src}
      alt=""
      className="mb-2 max-h-[176px] w-full rounded-md object-cover"
      draggable={false}
      onError={() => setFailure(t("kanban.previewLoadFailed"))}
    />
  );
}

function changed(stat: ChangeSize | null): stat is ChangeSize {
  return stat !== null && (stat.files > 0 || stat.additions > 0 || stat.deletions > 0);
}

/** The queue badge, else the merged one; neither while the task runs or merges. */
function StateBadge({ queued, merged }: { queued: boolean; merged: boolean }) {
  const t = useTranslate();
  if (!queued && !merged) return null;
  return (
    <span className="rounded-full bg-secondary px-2 py-0.5 text-xs">
      {t(queued ? "kanban.queued" : "kanban.merged")}
    </span>
  );
}

/** What the task's run or merge is doing now, else the size of its change. */
function Activity(props: TaskCardProps) {
  if (props.merging) return <MergingIndicator />;
  if (props.running) return <RunningIndicator reasoning={props.reasoning} stat={props.diffStat} />;
  return changed(props.diffStat) ? <DiffStat {...props.diffStat} /> : null;
}

/** Assignees on the left; state badge, running time and the run's indicator or change size on the right. */
function CardFooter(props: TaskCardProps) {
  const t = useTranslate();
  const { task } = props;
  const hasAssignees = task.assignee_ids.length + task.agent_ids.length > 0;
  const elapsed = props.running || (typeof task.agent_run_ms === "number" && task.agent_run_ms > 0);
  const busy = props.running || props.merging;
  const activity = busy || changed(props.diffStat);
  const badge = !busy && (props.queued || props.merged);
  return (
    <>
      {hasAssignees || badge || elapsed || activity ? (
        <div className="mt-2 flex items-center gap-2">
          {hasAssignees ? (
            <Assignees
              people={[
                ...task.assignee_ids.map((id) => ({
                  name: props.names.get(id) ?? "?",
                  online: props.online.has(id),
                })),
                ...task.agent_ids.map((id) => ({
                  name: props.agentFaces.get(id)?.name ?? "?",
                  online: false,
                  avatar: props.agentFaces.get(id)?.avatar ?? null,
                })),
              ]}
            />
          ) : null}
          <div className="ml-auto flex items-center gap-2">
            {busy ? null : <StateBadge queued={props.queued} merged={props.merged} />}
            {elapsed ? (
              <ElapsedTime storedMs={task.agent_run_ms} startedAt={props.running ? props.startedAt : null} />
            ) : null}
            <Activity {...props} />
          </div>
        </div>
      ) : null}
      {props.missingBranch ? (
        <p className="mt-1 text-xs font-medium text-destructive" title={t("workspace.taskBranchMissingDetail")}>
          {t("workspace.taskBranchMissing")}
        </p>
      ) : null}
    </>
  );
}

/** A card's assignee: a person (initials, online dot) or an agent (its avatar). */
interface CardAssignee {
  name: string;
  online: boolean;
  avatar?: string | null;
}

function Assignees({ people }: { people: CardAssignee[] }) {
  const t = useTranslate();
  const shown = people.slice(0, VISIBLE_ASSIGNEES);
  const rest = people.slice(VISIBLE_ASSIGNEES);
  return (
    <div className="flex items-center -space-x-1">
      {shown.map(({ name, online, avatar }, index) =>
        avatar !== undefined ? (
          <span key={`${name}-${index}`} title={name} data-testid="card-agent" className="flex">
            <AgentAvatarImage avatar={avatar} name={name} className="size-6 border-2 border-card text-xs" />
          </span>
        ) : (
          <span
            key={`${name}-${index}`}
            title={online ? t("kanban.assigneeOnline", { name }) : name}
            aria-label={online ? t("kanban.assigneeOnline", { name }) : name}
            className="relative flex size-6 items-center justify-center rounded-full border-2 border-card bg-secondary text-[10px] font-semibold uppercase"
          >
            {name.slice(0, 2)}
            {online ? (
              <span className="absolute -bottom-0.5 -right-0.5 size-2 rounded-full border border-card bg-emerald-500" />
            ) : null}
          </span>
        ),
      )}
      {rest.length > 0 ? (
        <span title={rest.map((person) => person.name).join(", ")} className="pl-2 text-xs text-muted-foreground">
          {t("kanban.moreAssignees", { count: rest.length })}
        </span>
      ) : null}
    </div>
  );
}
