import { useState } from "react";
import { useAuth } from "@/features/auth";
import { cancelBackgroundJob, JobProgress, useBackgroundJob } from "@/features/document-runs";
import { AnalysisAgentPicker, rememberedAnalysisAgent, useDocumentReadiness } from "@/features/project-analysis";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { planJobKey, startPlanGeneration, type PlanMode } from "../api/planGeneration";

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
};

/** The first plan's generation: the planner, the start date and the mode, then the planning agent's job. */
export function PlanGenerationPanel({ projectId, projectName }: { projectId: string; projectName: string }) {
  const t = useTranslate();
  const { currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const readiness = useDocumentReadiness(projectId);
  const [plannerId, setPlannerId] = useState(() => rememberedAnalysisAgent(accountId, projectId));
  const [startDate, setStartDate] = useState(today);
  const [mode, setMode] = useState<PlanMode>("milestones");
  const key = accountId ? planJobKey(accountId, projectId) : null;
  const job = useBackgroundJob(key);
  const running = job?.status === "running";
  if (!readiness.localReady) return <p className="text-sm">{t("planView.desktopNeeded")}</p>;
  const generate = () => {
    if (!accountId || !readiness.folder) return;
    void startPlanGeneration({
      accountId,
      projectId,
      projectName,
      plannerId,
      folder: readiness.folder,
      startDate,
      mode,
    });
  };
  return (
    <section className="space-y-2" data-testid="plan-generation">
      <AnalysisAgentPicker
        role="planning"
        accountId={accountId}
        value={plannerId}
        onChange={setPlannerId}
        disabled={running}
      />
      <label className="block text-sm">
        {t("planView.startDate")}
        <input
          type="date"
          className="ml-2 rounded-md border border-input bg-card px-2 py-1"
          value={startDate}
          disabled={running}
          required
          onChange={(event) => setStartDate(event.target.value)}
        />
      </label>
      <label className="block text-sm">
        {t("planView.mode")}
        <select
          className="ml-2 rounded-md border border-input bg-card px-2 py-1"
          value={mode}
          disabled={running}
          onChange={(event) => setMode(event.target.value as PlanMode)}
        >
          <option value="milestones">{t("planView.mode_milestones")}</option>
          <option value="sprints">{t("planView.mode_sprints")}</option>
        </select>
      </label>
      {running ? (
        <Button variant="outline" onClick={() => key && void cancelBackgroundJob(key)}>
          {t("planView.stop")}
        </Button>
      ) : (
        <Button disabled={!plannerId || !startDate} onClick={generate}>
          {t("planView.generate")}
        </Button>
      )}
      {job ? <JobProgress job={job} progressLabel={t("planView.jobProgress")} /> : null}
    </section>
  );
}
