import { useEffect, useState } from "react";
import { useAuth } from "@/features/auth";
import { cancelBackgroundJob, JobProgress, useBackgroundJob } from "@/features/document-runs";
import { useDocumentReadiness } from "@/features/project-analysis";
import {
  documentBody,
  loadDocumentDraft,
  parseProjectDocument,
  PROJECT_DOCUMENT_CHANGED_EVENT,
  type DocumentDraft,
} from "@/features/project-documents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { MarkdownText } from "@/ui/markdown/MarkdownText";
import { planJobKey, startPlanGeneration } from "../api/planGeneration";
import { keptGeneration } from "../model/planSetup";
import { PlanDraftAwaitingAnalysis } from "./PlanDraftAwaitingAnalysis";

const DRAFT_RELOAD_MS = 10_000;

/** The project's plan draft, kept by a generation's checkpoints: read again every 10 s and on document changes. */
export function usePlanGenerationDraft(projectId: string): DocumentDraft | null | undefined {
  const [draft, setDraft] = useState<DocumentDraft | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    const load = () =>
      loadDocumentDraft(projectId, "plan")
        .then((found) => live && setDraft(found))
        .catch(() => live && setDraft(null));
    void load();
    const timer = window.setInterval(load, DRAFT_RELOAD_MS);
    window.addEventListener(PROJECT_DOCUMENT_CHANGED_EVENT, load);
    return () => {
      live = false;
      window.clearInterval(timer);
      window.removeEventListener(PROJECT_DOCUMENT_CHANGED_EVENT, load);
    };
  }, [projectId]);
  return draft;
}

/** The readable body of the draft's file, or null when the file is not a whole document yet. */
function draftBody(markdown: string): string | null {
  try {
    parseProjectDocument(markdown);
    return documentBody(markdown);
  } catch {
    return null;
  }
}

/** A first plan's generation caught in its draft: what it has written so far, and going on from there. */
export function PlanGenerationDraft({
  draft,
  projectId,
  projectName,
}: {
  draft: DocumentDraft;
  projectId: string;
  projectName: string;
}) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const readiness = useDocumentReadiness(projectId);
  const planKey = accountId ? planJobKey(accountId, projectId) : null;
  const job = useBackgroundJob(planKey);
  const running = job?.status === "running";
  const kept = keptGeneration(draft.snapshot.input);
  const body = draftBody(draft.snapshot.markdown);

  const resume = () => {
    if (!accountId || !readiness.folder || !kept) return;
    void startPlanGeneration({ accountId, projectId, projectName, folder: readiness.folder, ...kept });
  };

  return (
    <section className="space-y-3 rounded-md border p-4" data-testid="plan-generation-draft">
      <h2 className="text-base font-semibold">{t("planView.draftTitle")}</h2>
      <p className="text-sm text-muted-foreground">{t("planView.draftKept")}</p>
      {job ? <JobProgress job={job} progressLabel={t("planView.jobProgress")} /> : null}
      {/* The issue the draft was kept with, unless the job on this page already tells it. */}
      {draft.snapshot.issue && draft.snapshot.issue !== job?.error ? (
        <p role="alert" className="whitespace-pre-line text-sm text-destructive">
          {draft.snapshot.issue}
        </p>
      ) : null}
      {body === null ? <p className="text-sm">{t("planView.draftUnreadable")}</p> : <MarkdownText text={body} />}
      {!readiness.localReady ? (
        <p className="text-sm">{t("planView.desktopNeeded")}</p>
      ) : running ? (
        <Button variant="outline" onClick={() => planKey && void cancelBackgroundJob(planKey)}>
          {t("planView.stop")}
        </Button>
      ) : kept && draft.snapshot.awaitingAnalysis ? (
        <PlanDraftAwaitingAnalysis projectId={projectId} header={draft.snapshot.header} onContinue={resume} />
      ) : kept ? (
        <Button onClick={resume}>{t("planView.draftResume")}</Button>
      ) : (
        <p className="text-sm">{t("planView.draftSetupMissing")}</p>
      )}
    </section>
  );
}
