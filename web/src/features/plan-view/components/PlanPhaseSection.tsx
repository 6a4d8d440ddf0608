import type { ReactNode } from "react";
import {
  phaseRepairTasks,
  phaseReport,
  type PlanBoardTask,
  type PlanDocumentPhase,
  type PlanPhaseRow,
  type PlanTaskLink,
} from "@/features/project-plan";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { phaseElementId, taskElementId } from "../model/planDeepLink";
import { planTaskNotes, type PlanTaskNotes } from "../model/planTaskNotes";
import { phaseSection, taskSection } from "../model/usePlanSections";
import { PhaseEvidence, PhaseRelease, PhaseRepairs } from "./PlanPhaseReport";

export type StartTarget = { phase: PlanDocumentPhase; taskKey: string | null; taskTitle?: string };

/** What the stored document says of a phase and its tasks beyond the keys, titles and dates. */
export interface StoredPhase {
  startDate?: unknown;
  goal?: unknown;
  acceptanceCriteria?: unknown;
  release?: { version?: unknown; title?: unknown; acceptanceCriteria?: unknown } | null;
  tasks?: Array<Record<string, unknown>>;
}

export interface TraceLink {
  task_id?: unknown;
  requirement_id?: unknown;
  acceptance_criteria_id?: unknown;
  relationship_type?: unknown;
  coverage?: unknown;
}

export interface Sections {
  isOpen(section: string): boolean;
  toggle(section: string, open: boolean): void;
}

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string") : [];

function TextList({ label, items }: { label: string; items: string[] }) {
  if (!items.length) return null;
  return (
    <div>
      <p className="text-xs font-medium">{label}</p>
      <ul className="list-disc pl-5 text-xs">
        {items.map((item, index) => (
          <li key={`${index}-${item}`}>{item}</li>
        ))}
      </ul>
    </div>
  );
}

function TaskNotes({ notes }: { notes: PlanTaskNotes }) {
  const t = useTranslate();
  return (
    <>
      {notes.manualChecklist ? (
        <div data-testid="plan-task-manual-checklist">
          <p className="text-xs font-medium">{t("projectPlan.manualChecklist")}</p>
          <ul className="list-disc pl-5 text-xs">
            {notes.manualChecklist.map((check, index) => (
              <li key={`${index}-${check.criterion}`}>
                {t(`planView.check_${check.status}`)} · {check.criterion}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
      {notes.locked ? <p className="text-xs text-muted-foreground">{t("projectPlan.lockedTask")}</p> : null}
      {notes.requirementsDrift ? (
        <p role="status" className="text-xs text-amber-700">
          {t("projectPlan.taskRequirementsDrift")}
        </p>
      ) : null}
    </>
  );
}

function TaskDetails({
  stored,
  links,
  titleOf,
  notes,
}: {
  stored: Record<string, unknown> | undefined;
  links: TraceLink[];
  titleOf: (key: string) => string;
  notes: PlanTaskNotes;
}) {
  const t = useTranslate();
  const description = typeof stored?.description === "string" ? stored.description : "";
  return (
    <div className="space-y-2 py-2 pl-4">
      {description ? <p className="text-xs">{description}</p> : null}
      <TextList label={t("projectPlan.field_acceptanceCriteria")} items={texts(stored?.acceptanceCriteria)} />
      <TextList label={t("projectPlan.field_inputs")} items={texts(stored?.inputs)} />
      <TextList label={t("projectPlan.field_deliverables")} items={texts(stored?.deliverables)} />
      <div>
        <p className="text-xs font-medium">{t("planView.analysisOrigin")}</p>
        {links.length ? (
          <ul className="list-disc pl-5 text-xs">
            {links.map((link) => (
              <li
                key={`${String(link.requirement_id)}-${String(link.acceptance_criteria_id)}-${String(link.relationship_type)}`}
              >
                {String(link.requirement_id)}, {String(link.acceptance_criteria_id)} ·{" "}
                {t(`projectPlan.relationship_${String(link.relationship_type)}`)} ·{" "}
                {t(`projectPlan.coverage_${String(link.coverage)}`)}
              </li>
            ))}
          </ul>
        ) : (
          <p className="text-xs text-muted-foreground">{t("planView.taskUntraced")}</p>
        )}
      </div>
      <TaskNotes notes={notes} />
      <TextList label={t("projectPlan.field_dependsOnKeys")} items={texts(stored?.dependsOnKeys).map(titleOf)} />
      {notes.missing ? (
        <p role="alert" className="text-xs text-destructive">
          {t("projectPlan.taskDrift")}
        </p>
      ) : null}
    </div>
  );
}

/** One phase of the plan: its dates, state and start, and its tasks, each opening onto its details. */
export function PlanPhaseSection({
  phase,
  stored,
  row,
  links,
  traceability,
  titleOf,
  requested,
  canStart,
  onStart,
  sections,
  taskLink,
  boardTasks,
  boardLoaded,
  lockedKeys,
  last = false,
  milestones = false,
  progress,
  finalRun,
}: {
  /** How many of the phase's tasks (its corrections included) are completed. */
  progress?: { completed: number; total: number };
  /** The plan is organised by milestones: a phase ends on its target date. */
  milestones?: boolean;
  /** The plan's last phase: its release is the final delivery. */
  last?: boolean;
  /** The run button of the final delivery, for the commit the last phase verified. */
  finalRun?: (verifiedHead: string) => ReactNode;
  phase: PlanDocumentPhase;
  stored: StoredPhase | undefined;
  row: PlanPhaseRow | undefined;
  links: PlanTaskLink[];
  traceability: TraceLink[];
  titleOf: (key: string) => string;
  requested: Set<string>;
  canStart: boolean;
  onStart: (target: StartTarget) => void;
  sections: Sections;
  /** The title of a task that is on the board, as a link to it. */
  taskLink: (taskId: string, title: string) => ReactNode;
  boardTasks: ReadonlyMap<string, PlanBoardTask>;
  boardLoaded: boolean;
  /** The tasks already started, which a new version keeps as they are. */
  lockedKeys: ReadonlySet<string>;
}) {
  const t = useTranslate();
  const linked = new Map(links.map((link) => [link.task_key, link]));
  const phaseRequested = requested.has(phase.key) || phase.tasks.every((task) => requested.has(task.key));
  const startDate = typeof stored?.startDate === "string" ? stored.startDate : "";
  const goal = typeof stored?.goal === "string" ? stored.goal : "";
  const startLabel = t("projectPlan.startDateAction", { date: startDate });
  const section = phaseSection(phase.key);
  const report = phaseReport(row);
  const openChecks = report?.checks.some((check) => check.status === "not_tested") ?? false;
  return (
    <details
      className="space-y-2 rounded-md border p-4"
      data-testid={`plan-phase-${phase.key}`}
      id={phaseElementId(phase.key)}
      open={sections.isOpen(section)}
      onToggle={(event) => sections.toggle(section, event.currentTarget.open)}
    >
      <summary className="flex cursor-pointer flex-wrap items-baseline justify-between gap-2">
        <span className="text-base font-semibold">{phase.title}</span>
        <span className="text-xs text-muted-foreground">
          {milestones
            ? `${t("projectPlan.targetDate")}: ${phase.endDate} · ${t("planView.plannedWork")}: ${startDate} → ${phase.endDate}`
            : `${startDate} → ${phase.endDate}`}
          {row ? ` · ${t(`projectPlan.phase_${row.status}`)}` : ""}
          {openChecks ? ` · ${t("planView.openChecks")}` : ""}
        </span>
        {progress ? (
          <span className="rounded-full border px-2 py-0.5 text-xs" data-testid="plan-phase-progress">
            {progress.completed}/{progress.total}
          </span>
        ) : null}
      </summary>
      {goal ? <p className="text-sm">{goal}</p> : null}
      <TextList label={t("projectPlan.field_acceptanceCriteria")} items={texts(stored?.acceptanceCriteria)} />
      <PhaseRelease
        release={stored?.release}
        last={last}
        run={last && report?.verifiedHead && finalRun ? finalRun(report.verifiedHead) : null}
      />
      {row?.error ? (
        <p role="alert" className="text-sm text-destructive">
          {row.error}
        </p>
      ) : null}
      {phaseRequested ? (
        <p className="text-xs font-medium">{t("projectPlan.startRequested")}</p>
      ) : canStart ? (
        <Button
          size="sm"
          variant="outline"
          data-testid="plan-phase-start"
          onClick={() => onStart({ phase, taskKey: null })}
        >
          {startLabel}
        </Button>
      ) : (
        <p className="text-xs text-muted-foreground">{startLabel}</p>
      )}
      {report ? <PhaseEvidence report={report} /> : null}
      <PhaseRepairs repairs={phaseRepairTasks(phase.key, links)} taskLink={taskLink} />
      <h4 className="pt-2 text-sm font-medium">{t("projectPlan.tasksCount", { count: phase.tasks.length })}</h4>
      <ul className="space-y-1">
        {phase.tasks.map((task, index) => {
          const link = linked.get(task.key);
          const boardTaskId = link?.task_id ?? task.existingTaskId;
          const taskOpen = taskSection(task.key);
          const storedTask = stored?.tasks?.[index];
          const taskStart = t("projectPlan.startDateAction", {
            date: typeof storedTask?.startDate === "string" ? storedTask.startDate : "",
          });
          return (
            <li key={task.key} className="text-sm" data-testid={`plan-task-${task.key}`} id={taskElementId(task.key)}>
              <details
                open={sections.isOpen(taskOpen)}
                onToggle={(event) => sections.toggle(taskOpen, event.currentTarget.open)}
              >
                <summary className="cursor-pointer">
                  <span className="font-medium">{task.title}</span>
                  {boardTaskId ? null : (
                    <span className="ml-2 text-xs text-muted-foreground">{t("projectPlan.createdOnStart")}</span>
                  )}
                  {link?.assignment_error ? (
                    <span role="alert" className="ml-2 text-xs text-destructive">
                      {link.assignment_error}
                    </span>
                  ) : null}
                </summary>
                {boardTaskId ? <p className="pl-4 text-xs">{taskLink(boardTaskId, task.title)}</p> : null}
                <TaskDetails
                  stored={storedTask}
                  links={traceability.filter((entry) => entry.task_id === task.key)}
                  titleOf={titleOf}
                  notes={planTaskNotes(task, link, boardTasks, boardLoaded, lockedKeys)}
                />
              </details>
              {requested.has(task.key) ? (
                <p className="text-xs font-medium">{t("projectPlan.startRequested")}</p>
              ) : !phaseRequested && canStart && !link?.task_id ? (
                <Button
                  size="sm"
                  variant="outline"
                  data-testid="plan-task-start"
                  onClick={() => onStart({ phase, taskKey: task.key, taskTitle: task.title })}
                >
                  {taskStart}
                </Button>
              ) : (
                <p className="text-xs text-muted-foreground">{taskStart}</p>
              )}
            </li>
          );
        })}
      </ul>
    </details>
  );
}
