import { useMemo, useState } from "react";
import { useAuth } from "@/features/auth";
import { AUTOPILOT_CHANGED_EVENT } from "@/features/autopilot";
import {
  approveProjectPlan,
  assertPlanRevisionAllowed,
  deleteProjectPlan,
  diffPlanVersions,
  lockedTaskKeys,
  phaseProgressSummary,
  planIssueMessages,
  planStructureSchema,
  requestedStartKeys,
  requestProjectPlanStart,
  resumeProjectPlanWork,
  strictPlanSchema,
  type EditablePlan,
  type PlanPhaseRow,
  type PlanTaskLink,
  type ProjectPlan,
} from "@/features/project-plan";
import { useMemberPermissions } from "@/features/team-admin";
import { OfficeRpcError } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { askConfirmation } from "@/ui/confirm";
import { Button } from "@/ui/kit";
import { emitTasksChanged } from "@/features/tasks";
import { useDocumentReadiness } from "@/features/project-analysis";
import { resolveProjectGitIdentity } from "@/features/git";
import { toast } from "@/features/toasts";
import { isDesktopApp } from "@/platform/shell/desktop";
import { integratePrimaryIntoPlan } from "../api/planBaseMerge";
import { publishEditedPlanVersion } from "../api/planEdit";
import { usePlanBoardTasks } from "../model/usePlanBoardTasks";
import { usePlanSections } from "../model/usePlanSections";
import { usePlanView, type PlanEdit } from "../model/usePlanView";
import { PlanAnalysisSummary } from "./PlanAnalysisSummary";
import { PlanEditor } from "./PlanEditor";
import { PlanChangeList, PlanHistory } from "./PlanHistory";
import { FinalDeliveryRun } from "./FinalDeliveryRun";
import { OriginalAnalysis, PlanDocumentSummary } from "./PlanDocumentSummary";
import { PlanPhaseSection, type StartTarget, type StoredPhase, type TraceLink } from "./PlanPhaseSection";
import { PlanProgressPanel } from "./PlanProgressPanel";
import { PlanRequirementsPanel } from "./PlanRequirementsPanel";
import { PlanRevisionProposal } from "./PlanRevisionProposal";
import { PublishedPlanMarkdown } from "./PublishedPlanMarkdown";
import { PlanRevisionDialog } from "./PlanRevisionDialog";

const STATUS_KEYS: Record<string, string> = {
  draft: "projectPlan.draft",
  approved: "projectPlan.approved",
  active: "projectPlan.active",
  superseded: "projectPlan.suspended",
  ready: "projectPlan.ready",
  completed: "projectPlan.completed",
};

/** The codes of an approval refused because the plan has a newer version. */
const STALE_VERSION = new Set(["PJ009", "55000"]);

const announceAutopilot = () => window.dispatchEvent(new CustomEvent(AUTOPILOT_CHANGED_EVENT));

interface EditControls {
  edit: PlanEdit | null;
  startEdit: (plan: ProjectPlan, document: EditablePlan) => void;
  changeEdit: (document: EditablePlan) => void;
  discardEdit: () => void;
}

function PlanBody({
  plan,
  phases,
  links,
  busy,
  mutate,
  setError,
  projectName,
  canDelete,
  editing,
  taskHref,
  routeActive,
  onApprovalRefused,
  supersededApproval,
}: {
  projectName: string;
  canDelete: boolean;
  plan: ProjectPlan;
  phases: PlanPhaseRow[];
  links: PlanTaskLink[];
  busy: boolean;
  mutate: (operation: () => Promise<unknown>) => Promise<boolean>;
  setError: (text: string | null) => void;
  editing: EditControls;
  taskHref?: (taskId: string) => string;
  routeActive: boolean;
  /** The approval of `refused` was turned down for a newer version (null: an approval went through). */
  onApprovalRefused: (refused: ProjectPlan | null) => void;
  supersededApproval: ProjectPlan | null;
}) {
  const t = useTranslate();
  const { user, currentAccount, profile } = useAuth();
  const { canWriteTasks } = useMemberPermissions();
  const { localReady, folder } = useDocumentReadiness(plan.project_id);
  const { tasks: boardTasks, loaded: boardLoaded } = usePlanBoardTasks(plan.project_id, routeActive);
  const [reviewing, setReviewing] = useState(false);
  const checks = useMemo(() => planIssueMessages(strictPlanSchema.safeParse(plan.stored)), [plan.stored]);
  const structured = useMemo(() => planStructureSchema.safeParse(plan.stored), [plan.stored]);
  const requested = requestedStartKeys(plan);
  const mine = Boolean(user) && plan.approved_by === user?.id;
  const approvedByMe = plan.status === "approved" && mine;
  const { edit } = editing;
  const canApprove = canWriteTasks && (plan.status === "draft" || plan.status === "superseded");
  const canEdit =
    structured.success &&
    canWriteTasks &&
    localReady &&
    (plan.status === "draft" ||
      plan.status === "superseded" ||
      ((plan.status === "approved" || plan.status === "ready") && mine));
  const canStart = canWriteTasks && approvedByMe && !busy && !edit;
  const verifiedKeys = useMemo(
    () => new Set(phases.filter((row) => row.status === "verified").map((row) => row.phase_key)),
    [phases],
  );
  const locked = useMemo(() => lockedTaskKeys(plan.document, links), [plan.document, links]);
  const changes = useMemo(() => (edit ? diffPlanVersions(edit.base.stored, edit.document) : []), [edit]);
  const stored = (plan.stored ?? {}) as { objective?: string; phases?: StoredPhase[]; traceability?: TraceLink[] };
  const sections = usePlanSections(plan.document.phases);
  const taskTitles = useMemo(
    () => new Map(plan.document.phases.flatMap((phase) => phase.tasks.map((task) => [task.key, task.title]))),
    [plan.document.phases],
  );
  const titleOf = (key: string) => taskTitles.get(key) ?? key;
  const taskLink = (taskId: string) =>
    taskHref ? (
      <a className="underline" href={taskHref(taskId)}>
        {t("projectPlan.openTask")}
      </a>
    ) : null;

  const approve = () => {
    if (checks.length) return setError(checks.join("\n"));
    let refused = false;
    void mutate(async () => {
      try {
        await approveProjectPlan(plan);
      } catch (failure) {
        // A newer version came meanwhile: it is loaded and compared with the one refused.
        if (!(failure instanceof OfficeRpcError && STALE_VERSION.has(failure.code))) throw failure;
        refused = true;
        return;
      }
      announceAutopilot();
    }).then((done) => done && onApprovalRefused(refused ? plan : null));
  };
  const start = async (target: StartTarget) => {
    const hint = t(target.taskKey ? "projectPlan.startTaskNowHint" : "projectPlan.startPhaseNowHint", {
      name: target.taskTitle ?? target.phase.title,
    });
    const confirmed = await askConfirmation(`${hint}\n\n${t("projectPlan.startNowConstraints")}`, {
      title: t("projectPlan.startNowTitle"),
      confirmLabel: t("projectPlan.startNowConfirm"),
    });
    if (!confirmed) return;
    await mutate(async () => {
      await requestProjectPlanStart(plan, target.phase.key, target.taskKey);
      announceAutopilot();
    });
  };
  const remove = async () => {
    const confirmed = await askConfirmation(t("projectPlan.deletePlanHint"), {
      title: t("projectPlan.deletePlanTitle", { name: projectName }),
      confirmLabel: t("projectPlan.deletePlanConfirm"),
      destructive: true,
    });
    if (!confirmed) return;
    await mutate(async () => {
      await deleteProjectPlan(plan);
      emitTasksChanged(plan.project_id);
      announceAutopilot();
    });
  };
  const resume = (taskId: string | null) =>
    void mutate(async () => {
      await resumeProjectPlanWork(plan, taskId);
      announceAutopilot();
    });
  const integratePrimary = (cwd: string) =>
    void mutate(async () => {
      const gitUser = resolveProjectGitIdentity(plan.project_id, profile, user);
      const moved = await integratePrimaryIntoPlan(plan, cwd, gitUser);
      toast.success(t(moved ? "planView.integratedPrimary" : "planView.alreadyIntegrated"));
    });
  const publishEdit = (note: string) => {
    if (!edit || !currentAccount || !folder) return;
    const { base, document } = edit;
    void mutate(async () => {
      assertPlanRevisionAllowed(base.stored as EditablePlan, document, locked, phases);
      await publishEditedPlanVersion(base, document, note, { accountId: currentAccount.id, folder });
      emitTasksChanged(plan.project_id);
    }).then((done) => done && setReviewing(false));
  };

  return (
    <div className="space-y-4">
      <header className="flex flex-wrap items-center gap-3">
        <h2 className="text-lg font-semibold">{t("projectPlan.currentVersion", { version: plan.version })}</h2>
        <span className="rounded-full border px-2 py-0.5 text-xs" data-testid="plan-status">
          {t(STATUS_KEYS[plan.status] ?? "projectPlan.draft")}
        </span>
        {canEdit && !edit ? (
          <Button
            size="sm"
            variant="outline"
            disabled={busy}
            onClick={() => structured.success && editing.startEdit(plan, structured.data)}
          >
            {t("projectPlan.editPlan")}
          </Button>
        ) : null}
        {canApprove ? (
          <Button size="sm" disabled={busy || Boolean(edit)} onClick={approve}>
            {t("projectPlan.approve")}
          </Button>
        ) : null}
        {plan.status === "ready" && folder && !edit ? (
          <Button size="sm" variant="outline" disabled={busy} onClick={() => integratePrimary(folder)}>
            {t("planView.integratePrimary")}
          </Button>
        ) : null}
        {canDelete ? (
          <Button size="sm" variant="outline" disabled={busy} onClick={() => void remove()}>
            {t("projectPlan.deletePlan")}
          </Button>
        ) : null}
      </header>
      {supersededApproval && supersededApproval.version !== plan.version ? (
        <section className="space-y-2 rounded-md border border-amber-500 p-3" data-testid="plan-approval-changed">
          <p role="status" className="text-sm">
            {t("projectPlan.approvalChanged", { previous: supersededApproval.version, current: plan.version })}
          </p>
          <PlanChangeList changes={diffPlanVersions(supersededApproval.stored, plan.stored)} />
        </section>
      ) : null}
      {plan.revision_note ? <p className="text-sm text-muted-foreground">{plan.revision_note}</p> : null}
      {structured.success ? (
        <PlanDocumentSummary document={structured.data} />
      ) : stored.objective ? (
        <p className="text-sm">{stored.objective}</p>
      ) : null}
      {checks.length && canApprove ? (
        <section className="rounded-md border border-dashed p-3" data-testid="plan-approval-checks">
          <h3 className="text-sm font-medium">{t("projectPlan.approvalChecks")}</h3>
          <ul className="list-disc pl-5 text-sm">
            {checks.map((check) => (
              <li key={check}>{check}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {plan.worker_error ? (
        <section className="space-y-2 rounded-md border border-destructive p-3">
          <p role="alert" className="text-sm text-destructive">
            {plan.worker_error}
          </p>
          {approvedByMe ? (
            <Button size="sm" variant="outline" disabled={busy || Boolean(edit)} onClick={() => resume(null)}>
              {t("projectPlan.resumePlan")}
            </Button>
          ) : null}
        </section>
      ) : null}
      {canEdit && folder && structured.success && !edit && isDesktopApp() ? (
        <PlanRevisionProposal
          plan={plan}
          folder={folder}
          lockedKeys={locked}
          phases={phases}
          disabled={busy}
          onProposal={(proposal) => {
            editing.startEdit(plan, structured.data);
            editing.changeEdit(proposal);
          }}
        />
      ) : null}
      {edit ? (
        <section className="space-y-3 rounded-md border-2 border-dashed p-4" data-testid="plan-edit">
          <header className="flex flex-wrap items-center gap-2">
            <h3 className="text-base font-semibold">
              {edit.dirty
                ? t("projectPlan.pendingVersion", { version: edit.base.version + 1 })
                : t("projectPlan.editingVersion", { version: edit.base.version })}
            </h3>
            <Button size="sm" disabled={busy || changes.length === 0} onClick={() => setReviewing(true)}>
              {t("projectPlan.reviewChanges")}
            </Button>
            <Button size="sm" variant="outline" disabled={busy} onClick={editing.discardEdit}>
              {t("common.cancel")}
            </Button>
          </header>
          <PlanEditor
            plan={edit.document}
            lockedKeys={locked}
            verifiedPhaseKeys={verifiedKeys}
            onChange={editing.changeEdit}
          />
          {reviewing ? (
            <PlanRevisionDialog
              version={edit.base.version + 1}
              changes={changes}
              busy={busy}
              onConfirm={publishEdit}
              onClose={() => setReviewing(false)}
            />
          ) : null}
        </section>
      ) : (
        <PlanProgressPanel
          plan={plan}
          phases={phases}
          links={links}
          tasks={boardTasks}
          canResume={approvedByMe}
          busy={busy}
          onRetryAssignment={(taskId) => resume(taskId)}
          taskHref={taskHref}
        />
      )}
      {edit ? null : <PlanRequirementsPanel projectId={plan.project_id} stored={plan.stored} />}
      {plan.document.phases.length ? (
        <Button size="sm" variant="outline" onClick={() => sections.setAll(!sections.allOpen)}>
          {t(sections.allOpen ? "planView.collapseAll" : "planView.expandAll")}
        </Button>
      ) : null}
      {plan.document.phases.map((phase, index) => (
        <PlanPhaseSection
          key={phase.key}
          phase={phase}
          stored={stored.phases?.[index]}
          row={phases.find((row) => row.phase_key === phase.key)}
          links={links.filter((link) => link.phase_key === phase.key)}
          traceability={Array.isArray(stored.traceability) ? stored.traceability : []}
          titleOf={titleOf}
          requested={requested}
          canStart={canStart}
          onStart={(target) => void start(target)}
          sections={sections}
          taskLink={taskLink}
          boardTasks={boardTasks}
          boardLoaded={boardLoaded}
          lockedKeys={locked}
          last={index === plan.document.phases.length - 1}
          milestones={structured.success && structured.data.mode === "milestones"}
          progress={phaseProgressSummary(
            phase,
            phases.find((row) => row.phase_key === phase.key),
            links,
            boardTasks,
          )}
          finalRun={(verifiedHead) => (
            <FinalDeliveryRun plan={plan} verifiedHead={verifiedHead} folder={folder} projectName={projectName} />
          )}
        />
      ))}
      {structured.success ? <OriginalAnalysis sources={structured.data.analysis.sources} /> : null}
      {!edit && typeof plan.publishedRevision === "number" ? (
        <PublishedPlanMarkdown projectId={plan.project_id} revision={plan.publishedRevision} />
      ) : null}
      <PlanHistory projectId={plan.project_id} currentVersion={plan.version} />
    </div>
  );
}

/** The project's work plan: its current version, approval, early starts and the plan worker's state. */
export function ProjectPlanView({
  projectId,
  projectName = "",
  canDelete = false,
  routeActive = true,
  taskHref,
}: {
  projectId: string;
  projectName?: string;
  /** The user owns the project. */
  canDelete?: boolean;
  routeActive?: boolean;
  /** Where a board task of the plan opens. */
  taskHref?: (taskId: string) => string;
}) {
  const t = useTranslate();
  const { plans, loading, error, setError, busy, refresh, mutate, ...editing } = usePlanView(projectId, routeActive);
  const plan = plans?.plan ?? null;
  const [supersededApproval, setSupersededApproval] = useState<ProjectPlan | null>(null);
  return (
    <div className="mx-auto max-w-4xl space-y-4 p-6" data-testid="project-plan-view">
      <h1 className="text-xl font-semibold">{t("projectPlan.title")}</h1>
      {error ? (
        <p role="alert" className="whitespace-pre-line text-sm text-destructive">
          {error}
        </p>
      ) : null}
      {loading ? (
        <p className="text-sm text-muted-foreground">{t("projectPlan.loading")}</p>
      ) : plan ? (
        <PlanBody
          plan={plan}
          phases={plans?.phases ?? []}
          links={plans?.links ?? []}
          busy={busy}
          mutate={mutate}
          setError={setError}
          projectName={projectName}
          canDelete={canDelete}
          editing={editing}
          taskHref={taskHref}
          routeActive={routeActive}
          onApprovalRefused={setSupersededApproval}
          supersededApproval={supersededApproval}
        />
      ) : error ? (
        <Button variant="outline" onClick={() => void refresh()}>
          {t("common.retry")}
        </Button>
      ) : (
        <>
          <p className="text-sm text-muted-foreground">{t("projectPlan.noPlan")}</p>
          <PlanAnalysisSummary projectId={projectId} projectName={projectName} />
        </>
      )}
    </div>
  );
}
