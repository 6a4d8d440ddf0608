import { useEffect, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useAuth } from "@/features/auth";
import { JobProgress } from "@/features/document-runs";
import { useProjectMembers } from "@/features/project-members";
import { useMemberPermissions } from "@/features/team-admin";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit";
import { analysisIntentOf, type AnalysisIntent } from "../api/analysisAgentRun";
import {
  loadProjectAnalysisOfProject,
  saveAnalysisReplies,
  saveAnalysisSources,
  saveEditedAnalysis,
  type AnalysisRecord,
} from "../api/analysisStore";
import {
  analysisStatusOf,
  isOpenFunctionalDecision,
  parseAnalysisDocument,
  type AnalysisDocument,
} from "../model/analysisDocument";
import {
  applyDecisionReplies,
  completeAnalysis,
  decisionsToAnswer,
  replaceSourceDocument,
  replyReadiness,
  type DecisionReply,
} from "../model/analysisWorkflow";
import { preferredSidePanel } from "../model/analysisSidePanel";
import {
  architectureDocumentText,
  completedArchitectureGrill,
  confirmArchitecture,
  leftArchitectureGrill,
  startArchitectureGrill,
  waiveArchitecture,
  type ArchitectureMode,
  type ArchitecturePlacement,
} from "../model/analysisArchitecture";
import { ArchitectureNotice, ArchitecturePassageChooser } from "./AnalysisArchitecture";
import { AnalysisPrototypeTab } from "./AnalysisPrototypeTab";
import { ArchitectureDocumentSection } from "./ArchitectureDocumentSection";
import {
  analysisPassages,
  applyPassageEdits,
  passageContext,
  selectionContext,
  type AssistantIntent,
  type ContextItem,
  type PassageEdit,
} from "../model/assistantPassages";
import { usePlanAnalysisRevision } from "../model/usePlanAnalysisRevision";
import { useDecisionNavigation } from "../model/useDecisionNavigation";
import { useAnalysisJob } from "../model/useAnalysisJob";
import { useDocumentReadiness, useProjectAnalysis } from "../model/useProjectAnalysis";
import { AnalysisAgentPicker } from "./AnalysisAgentPicker";
import { AnalysisAssistantPanel } from "./AnalysisAssistantPanel";
import { AnalysisSideTabs, useAnalysisSidePanel } from "./AnalysisSideTabs";
import { AnalysisDecisionCard } from "./AnalysisDecisionCard";
import { AnalysisDocumentView } from "./AnalysisDocumentView";
import { AnalysisResetButton } from "./AnalysisResetButton";
import { AnalysisSourceForm } from "./AnalysisSourceForm";

export interface ProjectAnalysisViewProps {
  projectId: string;
  /** The project's name, the theme of the creative table its prototype is made at. */
  projectName?: string;
  routeActive?: boolean;
}

type Workflow = ReturnType<typeof useProjectAnalysis>;
type Readiness = ReturnType<typeof useDocumentReadiness>;
type AgentJob = ReturnType<typeof useAnalysisJob>;

/** The agent picker, the run's progress and the stop button, shared by the panels that start the agent. */
function AgentControls({ accountId, agentJob, busy }: { accountId: string | null; agentJob: AgentJob; busy: boolean }) {
  const t = useTranslate();
  return (
    <>
      <AnalysisAgentPicker
        accountId={accountId}
        value={agentJob.agentId}
        onChange={agentJob.chooseAgent}
        disabled={busy || agentJob.running}
      />
      {agentJob.running ? (
        <Button variant="outline" onClick={() => void agentJob.stop()}>
          {t("projectAnalysis.stop")}
        </Button>
      ) : null}
      {agentJob.job ? <JobProgress job={agentJob.job} progressLabel={t("projectAnalysis.jobProgress")} /> : null}
    </>
  );
}

/**
 * Starts the agent's run on the record, once the analysis is written to this
 * computer's folder; the intent is the one the record calls for unless asked.
 */
function startAgent(
  agentJob: AgentJob,
  workflow: Workflow,
  readiness: Readiness,
  record: AnalysisRecord,
  intent: AnalysisIntent = analysisIntentOf(record),
) {
  if (!readiness.folder) return workflow.setError(translate("projectAnalysis.folderNeeded"));
  if (!agentJob.agentId) return workflow.setError(translate("projectAnalysis.chooseAgent"));
  workflow.setError(null);
  void agentJob.start(record, readiness.folder, intent);
}

function ErrorLine({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="whitespace-pre-line text-sm text-destructive">
      {text}
    </p>
  );
}

function PendingPanel({
  record,
  workflow,
  readiness,
  agentJob,
  reset,
}: {
  record: AnalysisRecord;
  workflow: Workflow;
  readiness: Readiness;
  agentJob: AgentJob;
  reset: React.ReactNode;
}) {
  const t = useTranslate();
  const interrupted = record.document.status === "analyzing" || agentJob.job?.status === "failed";
  const state = agentJob.running
    ? "projectAnalysis.jobRunning"
    : interrupted
      ? "projectAnalysis.interrupted"
      : "projectAnalysis.readyToAnalyze";
  return (
    <section className="space-y-2 rounded-md border p-4" data-testid="analysis-pending">
      <p className="text-sm">
        {record.filename} · {t(state)}
      </p>
      <AgentControls accountId={record.account_id} agentJob={agentJob} busy={workflow.busy} />
      {reset}
      {agentJob.running ? null : (
        <Button
          disabled={workflow.busy || !agentJob.agentId || !readiness.localReady}
          onClick={() => startAgent(agentJob, workflow, readiness, record)}
        >
          {t(interrupted ? "projectAnalysis.resume" : "projectAnalysis.start")}
        </Button>
      )}
    </section>
  );
}

/** Publishes the analysis with its saved rejections and the status they lead to; a grill left with nothing open is complete. */
async function incorporateRejections(folder: string | null, record: AnalysisRecord, analysis: AnalysisDocument) {
  const settled = parseAnalysisDocument({ ...analysis, status: analysisStatusOf(analysis) });
  await saveEditedAnalysis(folder, record, completedArchitectureGrill(settled) ?? settled);
}

/**
 * The saved replies worked into the analysis: answers need the agent, which
 * incorporates them into the requirements; rejections alone are published.
 */
async function incorporateSaved(
  agentJob: AgentJob,
  workflow: Workflow,
  readiness: Readiness,
  record: AnalysisRecord,
  analysis: AnalysisDocument,
) {
  if (!analysis.decisions.some((decision) => decision.status === "answered")) {
    await incorporateRejections(readiness.folder, record, analysis);
    return;
  }
  const reloaded = await loadProjectAnalysisOfProject(record.project_id);
  if (reloaded) startAgent(agentJob, workflow, readiness, reloaded);
}

function DecisionsArea({
  record,
  workflow,
  readiness,
  agentJob,
  canWrite,
  focusDecision,
}: {
  record: AnalysisRecord;
  workflow: Workflow;
  readiness: Readiness;
  agentJob: AgentJob;
  canWrite: boolean;
  focusDecision: string | null;
}) {
  const t = useTranslate();
  const analysis = record.document;
  const [replies, setReplies] = useState<Record<string, DecisionReply>>({});
  const open = decisionsToAnswer(analysis);
  if (!open.length) return null;
  const list = Object.values(replies).filter((reply) => open.some((d) => d.decision_id === reply.decisionId));
  const counts = replyReadiness(analysis, list);
  const invalid = list.some((reply) => {
    const decision = open.find((d) => d.decision_id === reply.decisionId);
    return !decision || decision.question !== reply.question || decision.status === "answered";
  });
  const applyLocally = readiness.localReady;
  const needsAgent = counts.saved > 0 || list.some((reply) => reply.response.trim() && !reply.reject);
  const agentMissing = applyLocally && needsAgent && !agentJob.agentId;

  const apply = () =>
    workflow.run(async () => {
      const filled = list.filter((reply) => reply.response.trim());
      if (!filled.length && !counts.saved) throw new Error(t("projectAnalysis.fillOne"));
      const updated = applyDecisionReplies(analysis, filled);
      if (filled.length) await saveAnalysisReplies(record, filled);
      setReplies({});
      if (!applyLocally) return;
      await incorporateSaved(
        agentJob,
        workflow,
        readiness,
        { ...record, revision: record.revision + (filled.length ? 1 : 0) },
        updated,
      );
    });

  return (
    <section className="space-y-3" data-testid="analysis-decisions">
      {open.map((decision) => (
        <AnalysisDecisionCard
          key={decision.decision_id}
          decision={decision}
          analysis={analysis}
          reply={replies[decision.decision_id]}
          disabled={!canWrite || workflow.busy}
          focused={decision.decision_id === focusDecision}
          onReplyChange={(reply) =>
            setReplies((current) => {
              const next = { ...current };
              if (reply) next[decision.decision_id] = reply;
              else delete next[decision.decision_id];
              return next;
            })
          }
        />
      ))}
      {canWrite ? (
        <aside className="space-y-2 rounded-md border p-4" aria-label={t("projectAnalysis.decisionsBar")}>
          <h3 className="font-semibold">{t("projectAnalysis.decisionsBar")}</h3>
          <p className="text-sm" data-testid="analysis-reply-counts">
            {counts.ready} {t(counts.ready === 1 ? "projectAnalysis.replyReady" : "projectAnalysis.repliesReady")} ·{" "}
            {counts.missing} {t("projectAnalysis.toFill")}
          </p>
          {counts.saved ? (
            <p className="text-sm text-muted-foreground">
              {counts.saved} {t(counts.saved === 1 ? "projectAnalysis.savedOne" : "projectAnalysis.savedMany")}.
            </p>
          ) : null}
          {invalid ? <ErrorLine text={t("projectAnalysis.repliesChanged")} /> : null}
          {applyLocally ? (
            <AgentControls accountId={record.account_id} agentJob={agentJob} busy={workflow.busy} />
          ) : null}
          {agentMissing ? <p className="text-sm">{t("projectAnalysis.agentNeeded")}</p> : null}
          <Button
            disabled={
              workflow.busy ||
              agentJob.running ||
              counts.ready === 0 ||
              invalid ||
              agentMissing ||
              analysis.status === "analyzing"
            }
            onClick={() => void apply()}
          >
            {t(applyLocally ? "projectAnalysis.applyAndSave" : "projectAnalysis.saveReplies")}
          </Button>
        </aside>
      ) : null}
    </section>
  );
}

function WorkflowPanel({
  record,
  workflow,
  readiness,
  agentJob,
}: {
  record: AnalysisRecord;
  workflow: Workflow;
  readiness: Readiness;
  agentJob: AgentJob;
}) {
  const t = useTranslate();
  const analysis = record.document;
  const busy = workflow.busy || agentJob.running;
  return (
    <aside className="space-y-2 rounded-md border p-4" data-testid="analysis-workflow">
      <h3 className="font-semibold">{t("projectAnalysis.agentTitle")}</h3>
      {readiness.localReady && !analysis.decisions.some(isOpenFunctionalDecision) ? (
        <AgentControls accountId={record.account_id} agentJob={agentJob} busy={workflow.busy} />
      ) : null}
      {analysis.status === "ready_for_planning" && readiness.localReady ? (
        <Button
          disabled={busy}
          onClick={() =>
            void workflow.run(() => saveEditedAnalysis(readiness.folder, record, completeAnalysis(analysis)))
          }
        >
          {t("projectAnalysis.complete")}
        </Button>
      ) : null}
      {record.pendingResponseCount && readiness.localReady ? (
        <Button
          disabled={busy}
          onClick={() => void workflow.run(() => incorporateSaved(agentJob, workflow, readiness, record, analysis))}
        >
          {t("projectAnalysis.incorporateSaved")}
        </Button>
      ) : null}
      {!analysis.requirements.length && readiness.localReady && analysis.architectureStatus !== "proposed" ? (
        <Button disabled={busy || !agentJob.agentId} onClick={() => startAgent(agentJob, workflow, readiness, record)}>
          {t(agentJob.running ? "projectAnalysis.running" : "projectAnalysis.generate")}
        </Button>
      ) : null}
      {analysis.decisions.length && readiness.localReady ? (
        <Button
          variant="outline"
          disabled={busy || !agentJob.agentId}
          onClick={() => startAgent(agentJob, workflow, readiness, record, "review")}
        >
          {t("projectAnalysis.reviewDecisions")}
        </Button>
      ) : null}
      {agentJob.job?.status === "failed" ? (
        <p className="text-sm text-muted-foreground">{t("projectAnalysis.resumeHint")}</p>
      ) : null}
    </aside>
  );
}

/** Saves the analysis as moved, then starts the agent on the record it became. */
async function saveThenRun(
  agentJob: AgentJob,
  workflow: Workflow,
  readiness: Readiness,
  record: AnalysisRecord,
  moved: AnalysisDocument,
) {
  await saveEditedAnalysis(readiness.folder, record, moved);
  const reloaded = await loadProjectAnalysisOfProject(record.project_id);
  if (reloaded) startAgent(agentJob, workflow, readiness, reloaded);
}

/** The moves of the architecture track, each saved at the record's revision. */
function architectureMoves(agentJob: AgentJob, workflow: Workflow, readiness: Readiness, record: AnalysisRecord) {
  const analysis = record.document;
  return {
    confirm: (ids: string[], mode: ArchitectureMode) =>
      workflow.run(() => saveThenRun(agentJob, workflow, readiness, record, confirmArchitecture(analysis, ids, mode))),
    start: (placement: ArchitecturePlacement | null, continuePlan: boolean) =>
      workflow.run(() =>
        saveThenRun(
          agentJob,
          workflow,
          readiness,
          record,
          startArchitectureGrill(analysis, { placement, continuePlan }),
        ),
      ),
    waive: () => workflow.run(() => saveEditedAnalysis(readiness.folder, record, waiveArchitecture(analysis))),
    leave: () =>
      workflow.run(async () => {
        await agentJob.stop();
        const reloaded = (await loadProjectAnalysisOfProject(record.project_id)) ?? record;
        const left = leftArchitectureGrill(reloaded.document);
        if (left) await saveEditedAnalysis(readiness.folder, reloaded, left);
      }),
  };
}

function ArchitectureGrillHeader({ busy, running, onLeave }: { busy: boolean; running: boolean; onLeave(): void }) {
  const t = useTranslate();
  return (
    <header className="flex flex-wrap items-center justify-between gap-2" data-testid="architecture-grill">
      <h3 className="font-semibold">{t("projectAnalysis.archGrillTitle")}</h3>
      {running ? <p className="text-sm text-muted-foreground">{t("projectAnalysis.archProgress")}</p> : null}
      <Button variant="outline" size="sm" disabled={busy} onClick={onLeave}>
        {t("projectAnalysis.archLeaveGrill")}
      </Button>
    </header>
  );
}

/** The document and prototype tabs of the full view; the choice lives in the address ("view=prototype"). */
function ViewTabs({ prototype, onChoose }: { prototype: boolean; onChoose(prototype: boolean): void }) {
  const t = useTranslate();
  return (
    <div role="tablist" className="flex gap-2">
      {[false, true].map((isPrototype) => (
        <Button
          key={String(isPrototype)}
          role="tab"
          size="sm"
          aria-selected={prototype === isPrototype}
          variant={prototype === isPrototype ? "default" : "outline"}
          onClick={() => onChoose(isPrototype)}
        >
          {t(isPrototype ? "projectAnalysis.prototypeTab" : "projectAnalysis.documentTab")}
        </Button>
      ))}
    </div>
  );
}

/**
 * A grill asked from the plan's setup goes on to the plan once it completes:
 * once, when this page saw it run, so a later visit to a completed analysis
 * stays on the analysis.
 */
function useContinueToPlan(analysis: AnalysisDocument | null, routeActive: boolean, continueToPlan: () => void) {
  const sawGrill = useRef(false);
  const status = analysis?.architectureStatus;
  const continuePlan = analysis?.architectureContinuePlan === true;
  const done = status === "complete" && continuePlan;
  useEffect(() => {
    if (status === "grilling") sawGrill.current = true;
  }, [status]);
  useEffect(() => {
    if (!done || !sawGrill.current || !routeActive) return;
    sawGrill.current = false;
    continueToPlan();
  }, [done, routeActive, continueToPlan]);
}

/** The project's analysis page: its sources, the document, the decisions to answer and the workflow. */
export function ProjectAnalysisView({ projectId, projectName, routeActive = true }: ProjectAnalysisViewProps) {
  const t = useTranslate();
  const { currentAccount, user } = useAuth();
  const { canWriteTasks } = useMemberPermissions();
  const { isOwner } = useProjectMembers(projectId, user?.id ?? null);
  const [searchParams, setSearchParams] = useSearchParams();
  const navigate = useNavigate();
  const [picked, setPicked] = useState<{ revision: number; items: ContextItem[] }>({ revision: 0, items: [] });
  const [assistantIntent, setAssistantIntent] = useState<AssistantIntent>("ask");
  const workflow = useProjectAnalysis(projectId, routeActive);
  const readiness = useDocumentReadiness(projectId);
  const planned = usePlanAnalysisRevision(projectId, routeActive);
  const agentJob = useAnalysisJob(currentAccount?.id ?? null, projectId);
  const { analysis: record } = workflow;
  const canEdit = canWriteTasks && readiness.localReady;
  const [sidePanel, chooseSidePanel] = useAnalysisSidePanel(record ? preferredSidePanel(record.document) : null);
  const focusDecision = useDecisionNavigation(record?.document ?? null);
  useContinueToPlan(record?.document ?? null, routeActive, () => navigate(`/projects/${projectId}/plan?continue=1`));

  const frame = (body: React.ReactNode) => (
    <div className="mx-auto max-w-5xl space-y-4 p-6" data-testid="project-analysis-view">
      {body}
    </div>
  );

  const resetButton = (analysis: { id: string; revision: number } | null, missingDocument = false) =>
    isOwner && canWriteTasks ? (
      <AnalysisResetButton
        projectId={projectId}
        analysis={analysis}
        missingDocument={missingDocument}
        disabled={workflow.busy || !readiness.localReady}
        onError={workflow.setError}
      />
    ) : null;

  if (workflow.loading) return frame(<p className="text-sm text-muted-foreground">{t("projectAnalysis.loading")}</p>);
  if (workflow.missingDocument) {
    return frame(
      <>
        <h2 className="text-lg font-semibold">{t("projectAnalysis.regenerateTitle")}</h2>
        <p className="text-sm">{t("projectAnalysis.regenerateBody")}</p>
        <ErrorLine text={workflow.error} />
        {isOwner && canWriteTasks ? (
          <>
            {readiness.localReady ? null : (
              <p className="text-sm">
                {t(isDesktopApp() ? "projectAnalysis.regenerateFolder" : "projectAnalysis.regenerateDesktop")}
              </p>
            )}
            <p className="text-sm text-muted-foreground">{t("projectAnalysis.regenerateExplained")}</p>
            {resetButton(
              { id: workflow.missingDocument.analysisId, revision: workflow.missingDocument.analysisRevision },
              true,
            )}
          </>
        ) : (
          <p className="text-sm">{t("projectAnalysis.regenerateAskOwner")}</p>
        )}
      </>,
    );
  }
  if (workflow.loadError && !record) {
    return frame(
      <>
        <ErrorLine text={workflow.loadError} />
        <Button variant="outline" onClick={() => void workflow.refresh()}>
          {t("projectAnalysis.retryLoad")}
        </Button>
      </>,
    );
  }
  const notReadable =
    !record ||
    record.document.status === "analyzing" ||
    (record.document.status === "draft" && !record.document.sections.length);
  if (notReadable) {
    return frame(
      <>
        <h2 className="text-lg font-semibold">{t("projectAnalysis.title")}</h2>
        {readiness.reason ? <p className="text-sm text-muted-foreground">{readiness.reason}</p> : null}
        <ErrorLine text={workflow.error} />
        {record ? (
          <PendingPanel
            record={record}
            workflow={workflow}
            readiness={readiness}
            agentJob={agentJob}
            reset={resetButton({ id: record.id, revision: record.revision })}
          />
        ) : canWriteTasks && currentAccount ? (
          <AnalysisSourceForm
            accountId={currentAccount.id}
            projectId={projectId}
            busy={workflow.busy}
            onSave={async (sources) => {
              await workflow.run(() => saveAnalysisSources(currentAccount.id, projectId, null, sources));
            }}
          />
        ) : (
          <p className="text-sm">{t("projectAnalysis.none")}</p>
        )}
      </>,
    );
  }
  const saveSource = (sourceId: string, markdown: string) =>
    workflow.run(() =>
      saveEditedAnalysis(
        readiness.folder,
        record,
        replaceSourceDocument(record.document, "functionalDocuments", sourceId, markdown),
      ),
    );
  const saveArchitecture = (sourceId: string, markdown: string) =>
    workflow.run(() =>
      saveEditedAnalysis(
        readiness.folder,
        record,
        replaceSourceDocument(record.document, "architectureDocuments", sourceId, markdown),
      ),
    );
  const analysis = record.document;
  const context = picked.revision === analysis.revision ? picked.items : [];
  const addToContext = (items: ContextItem[], intent: AssistantIntent) => {
    setPicked({ revision: analysis.revision, items: [...context, ...items] });
    setAssistantIntent(canEdit ? intent : "ask");
    if (!decisionsOpen) chooseSidePanel("assistant");
  };
  const askAbout = (sourceId: string, blockStarts: number[], intent: AssistantIntent) => {
    const added = analysisPassages(analysis)
      .filter((entry) => entry.sourceId === sourceId && blockStarts.includes(entry.block.start))
      .map(passageContext)
      .filter((item) => !context.some((held) => held.label === item.label && held.quote === item.quote));
    addToContext(added, intent);
  };
  const askAboutText = (sourceId: string, text: string, blockStarts: number[]) => {
    const item = selectionContext(analysisPassages(analysis), sourceId, text, blockStarts);
    if (item) addToContext([item], "ask");
  };
  const applyEdits = (edits: PassageEdit[]) =>
    workflow.run(() => saveEditedAnalysis(readiness.folder, record, applyPassageEdits(analysis, edits)));
  const moves = architectureMoves(agentJob, workflow, readiness, record);
  const busy = workflow.busy || agentJob.running;
  const agentReady = readiness.localReady && Boolean(agentJob.agentId);
  const decisionsOpen = decisionsToAnswer(analysis).length > 0;
  const grilling = analysis.architectureStatus === "grilling";
  const choosingPassages =
    analysis.architectureStatus === "proposed" && (analysis.architecturePassages ?? []).length > 0;
  const prototypeChosen = searchParams.get("view") === "prototype" && !decisionsOpen;
  // Leaving goes back to the plan when the grill was asked from there, else to the plain analysis page.
  const exitGrill = () =>
    navigate(`/projects/${projectId}/${searchParams.get("continuePlan") === "1" ? "plan" : "analysis"}`);
  const leaveGrill = () => void moves.leave().then(exitGrill);
  const chooseView = (prototype: boolean) =>
    setSearchParams((current) => {
      const next = new URLSearchParams(current);
      if (prototype) next.set("view", "prototype");
      else next.delete("view");
      return next;
    });
  const documentView = (
    <>
      <AnalysisDocumentView
        analysis={record.document}
        filename={record.filename}
        revision={record.publishedRevision}
        canEdit={canEdit}
        busy={workflow.busy}
        planPath={`/projects/${projectId}/plan`}
        focusRequirement={searchParams.get("decision") ? null : searchParams.get("requirement")}
        focusDecision={focusDecision}
        onSaveSource={saveSource}
        onAskAbout={askAbout}
        onAskAboutText={askAboutText}
      />
      {analysis.sources.map((source) => {
        const text = architectureDocumentText(analysis, source.id);
        return text ? (
          <ArchitectureDocumentSection
            key={source.id}
            sourceId={source.id}
            text={text}
            canEdit={canEdit}
            busy={workflow.busy}
            onSave={(markdown) => saveArchitecture(source.id, markdown)}
          />
        ) : null;
      })}
    </>
  );
  const main = choosingPassages ? (
    <ArchitecturePassageChooser
      analysis={analysis}
      busy={busy || !canEdit}
      agentReady={agentReady}
      onConfirm={moves.confirm}
    />
  ) : prototypeChosen ? (
    <AnalysisPrototypeTab
      projectId={projectId}
      projectTitle={projectName ?? record.filename}
      analysis={{ id: record.id, revision: analysis.revision }}
    />
  ) : decisionsOpen || grilling ? (
    <>
      {grilling ? (
        <ArchitectureGrillHeader busy={workflow.busy} running={agentJob.running} onLeave={leaveGrill} />
      ) : null}
      <DecisionsArea
        record={record}
        workflow={workflow}
        readiness={readiness}
        agentJob={agentJob}
        canWrite={canWriteTasks}
        focusDecision={focusDecision}
      />
      {grilling && !decisionsOpen && agentJob.job ? (
        <JobProgress job={agentJob.job} progressLabel={t("projectAnalysis.archProgress")} />
      ) : null}
      {grilling ? null : documentView}
    </>
  ) : (
    <>
      {analysis.architectureStatus === "pending" ? (
        <ArchitectureNotice
          analysis={analysis}
          canEdit={canEdit}
          busy={busy}
          agentReady={agentReady}
          onStart={(placement) => void moves.start(placement, searchParams.get("continuePlan") === "1")}
          onWaive={() => void moves.waive()}
          onLeave={() => void exitGrill()}
        />
      ) : null}
      {documentView}
    </>
  );
  const workflowPanel = <WorkflowPanel record={record} workflow={workflow} readiness={readiness} agentJob={agentJob} />;
  return frame(
    <>
      {readiness.reason ? <p className="text-sm text-muted-foreground">{readiness.reason}</p> : null}
      <ErrorLine text={workflow.error} />
      {planned && (planned.id !== record.id || planned.revision !== analysis.revision) ? (
        <p role="status" className="text-sm text-amber-700" data-testid="analysis-plan-outdated">
          {t("projectAnalysis.planUsesOlderRevision")}
        </p>
      ) : null}
      {analysis.decisions.some(isOpenFunctionalDecision)
        ? resetButton({ id: record.id, revision: record.revision })
        : null}
      <div className="grid gap-4 lg:grid-cols-[1fr_18rem]">
        <div className="space-y-4">
          {decisionsOpen || choosingPassages ? null : <ViewTabs prototype={prototypeChosen} onChoose={chooseView} />}
          {main}
        </div>
        <div className="space-y-4">
          {/* The status stays in sight whichever side panel is open. */}
          <p className="text-sm font-medium" data-testid="analysis-status">
            {t(`projectAnalysis.status_${analysis.status}`)}
          </p>
          {decisionsOpen ? (
            workflowPanel
          ) : (
            <AnalysisSideTabs
              panel={sidePanel}
              onChoose={chooseSidePanel}
              workflow={workflowPanel}
              assistant={
                <AnalysisAssistantPanel
                  record={record}
                  agentId={agentJob.agentId}
                  folder={readiness.folder}
                  canWrite={canEdit}
                  context={context}
                  intent={assistantIntent}
                  onIntentChange={setAssistantIntent}
                  onClearContext={() => setPicked({ revision: analysis.revision, items: [] })}
                  onApply={applyEdits}
                />
              }
            />
          )}
        </div>
      </div>
    </>,
  );
}
