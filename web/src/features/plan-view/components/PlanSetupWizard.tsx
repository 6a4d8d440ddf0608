import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Link, useSearchParams } from "react-router";
import { useAuth } from "@/features/auth";
import { cancelBackgroundJob, JobProgress, startBackgroundJob, useBackgroundJob } from "@/features/document-runs";
import {
  AnalysisAgentPicker,
  hasPendingArchitecture,
  rememberedAnalysisAgent,
  technicalSetupFromArchitecture,
  useDocumentReadiness,
  type AnalysisRecord,
} from "@/features/project-analysis";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button, Checkbox } from "@/ui/kit";
import { planJobKey, startPlanGeneration } from "../api/planGeneration";
import { askTechnicalAdvice } from "../api/technicalAdvice";
import {
  choiceProblems,
  defaultSetupForm,
  mergeConstraints,
  nextStep,
  previousStep,
  SETUP_STEPS,
  SPRINT_DAYS,
  stepProblems,
  type SetupForm,
  type SetupStep,
  type TechnicalAdvice,
  type TechnicalChoice,
  withSettledChoices,
} from "../model/planSetup";
import { ChoiceList, DateSelects, ModeCards } from "./SetupFields";

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
};

/** What the requirements inspection found, for the agent and the analysis text it ran on. */
interface Inspection {
  agentId: string;
  text: string;
  advice: TechnicalAdvice | null;
}

const setupJobKey = (accountId: string, projectId: string) => `setup:${accountId}:${projectId}`;
const READY = new Set(["ready_for_planning", "completed"]);

/** The choices the architecture grill settled join the setup, each time they change. */
function useSettledChoices(
  analysis: AnalysisRecord["document"],
  setForm: (update: (form: SetupForm) => SetupForm) => void,
) {
  const settled: TechnicalChoice[] = useMemo(
    () => technicalSetupFromArchitecture(analysis)?.decisions ?? [],
    [analysis],
  );
  const settledKey = JSON.stringify(settled);
  useEffect(() => {
    const choices: TechnicalChoice[] = JSON.parse(settledKey);
    if (!choices.length) return;
    setForm((current) => {
      const merged = withSettledChoices(current.choices, choices);
      return merged === current.choices ? current : { ...current, choices: merged, confirmed: false };
    });
  }, [settledKey, setForm]);
}

/**
 * Back from the architecture grill with "?continue=1", the generation starts
 * once by itself: with the analysis settled and ready and a planner known, on
 * the setup kept for the project and the choices the grill settled.
 */
function useContinuedGeneration(ready: boolean, start: () => void) {
  const [searchParams, setSearchParams] = useSearchParams();
  const asked = searchParams.get("continue") === "1";
  const started = useRef(false);
  useEffect(() => {
    if (!asked || !ready || started.current) return;
    started.current = true;
    setSearchParams(
      (current) => {
        const next = new URLSearchParams(current);
        next.delete("continue");
        return next;
      },
      { replace: true },
    );
    start();
  }, [asked, ready, start, setSearchParams]);
}

/** The wizard's choices are kept for the session, per account and project, while the user moves around. */
function useKeptSetup(key: string | null, fallback: () => SetupForm) {
  const storageKey = key ? `plinthwick:plan-setup:${key}` : null;
  const [form, setForm] = useState<SetupForm>(() => {
    const kept = storageKey ? sessionStorage.getItem(storageKey) : null;
    try {
      return kept ? { ...fallback(), ...(JSON.parse(kept) as Partial<SetupForm>), confirmed: false } : fallback();
    } catch {
      return fallback();
    }
  });
  useEffect(() => {
    if (storageKey) sessionStorage.setItem(storageKey, JSON.stringify(form));
  }, [storageKey, form]);
  return [form, setForm] as const;
}

function Problems({ keys }: { keys: string[] }) {
  const t = useTranslate();
  if (!keys.length) return null;
  return (
    <ul role="alert" className="list-disc pl-5 text-sm text-destructive">
      {keys.map((key) => (
        <li key={key}>{t(`planView.setup_${key}`)}</li>
      ))}
    </ul>
  );
}

/** The first plan's setup in four steps, ending in the planning agent's generation job. */
export function PlanSetupWizard({
  record,
  analysisText,
  summary,
  projectName,
}: {
  record: AnalysisRecord;
  analysisText: string;
  summary: ReactNode;
  projectName: string;
}) {
  const t = useTranslate();
  const projectId = record.project_id;
  const { currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const readiness = useDocumentReadiness(projectId);
  const planKey = accountId ? planJobKey(accountId, projectId) : null;
  const inspectionKey = accountId ? setupJobKey(accountId, projectId) : null;
  const [plannerId, setPlannerId] = useState(() => rememberedAnalysisAgent(accountId, projectId));
  const [form, setForm] = useKeptSetup(planKey, () => defaultSetupForm(today()));
  useSettledChoices(record.document, setForm);
  const [step, setStep] = useState<SetupStep>("analysis");
  const [problems, setProblems] = useState<string[]>([]);
  const [inspection, setInspection] = useState<Inspection | null>(null);
  const inspectionJob = useBackgroundJob(inspectionKey);
  const planJob = useBackgroundJob(planKey);
  const inspecting = inspectionJob?.status === "running";
  const generating = planJob?.status === "running";
  const architecturePending = hasPendingArchitecture(record.document);
  const inspected = inspection?.agentId === plannerId && inspection.text === analysisText;
  const analysisReady = READY.has(record.document.status);

  // Another planner or another analysis text sends the setup back to its first step.
  useEffect(() => {
    if (!inspected) setStep("analysis");
  }, [inspected]);

  const update = (patch: Partial<SetupForm>) => setForm((current) => ({ ...current, ...patch, confirmed: false }));

  const inspect = () => {
    if (!accountId || !inspectionKey || !readiness.folder || !plannerId) return;
    const folder = readiness.folder;
    const choices = form.choices;
    void startBackgroundJob<Inspection>(inspectionKey, {
      title: t("projectAnalysis.title"),
      href: `/projects/${projectId}/plan`,
      run: async (progress, signal) => {
        progress(translate("projectSetup.inspecting"));
        const advice =
          choices === null
            ? null
            : await askTechnicalAdvice({
                accountId,
                projectId,
                projectName,
                plannerId,
                folder,
                analysisText,
                choices,
                startDate: form.startDate,
                options: { mode: form.mode, sprintDays: form.sprintDays, deadline: form.deadline },
                signal,
              });
        return { agentId: plannerId, text: analysisText, advice };
      },
    }).then((found) => {
      if (!found) return;
      setInspection(found);
      if (found.advice && form.choices !== null) {
        const advice = found.advice;
        setForm((current) => ({ ...current, choices: mergeConstraints(current.choices ?? [], advice) }));
      }
      if (found.agentId === plannerId && found.text === analysisText && analysisReady) setStep("plan");
    });
  };

  const goOn = () => {
    const found = stepProblems(step, form);
    setProblems(found.length ? ["fieldsIncomplete", ...found] : []);
    if (found.length) return;
    if (!inspected || !analysisReady) return setProblems(["inspectFirst"]);
    setStep(nextStep(step));
  };

  const generateWith = (choices: TechnicalChoice[] | null) => {
    if (!accountId || !readiness.folder) return;
    void startPlanGeneration({
      accountId,
      projectId,
      projectName,
      plannerId,
      folder: readiness.folder,
      startDate: form.startDate,
      mode: form.mode,
      sprintDays: form.sprintDays,
      deadline: form.deadline,
      choices,
    });
  };
  const generate = () => {
    if (!form.confirmed || choiceProblems(form.choices).length) return setProblems(["confirmSetup"]);
    generateWith(form.choices);
  };
  // The grill's settled choices stand confirmed; a setup left out stays out.
  const continueGeneration = () =>
    generateWith(form.choices === null ? null : (technicalSetupFromArchitecture(record.document)?.decisions ?? []));
  useContinuedGeneration(
    Boolean(accountId && readiness.folder && plannerId) && !architecturePending && analysisReady && !generating,
    continueGeneration,
  );

  if (!readiness.localReady) return <p className="text-sm">{t("planView.desktopNeeded")}</p>;
  const index = SETUP_STEPS.indexOf(step);
  const busy = inspecting || generating;
  return (
    <section className="space-y-4 rounded-md border p-4" data-testid="plan-setup">
      <header className="space-y-1">
        <p className="text-xs text-muted-foreground">{t("projectSetup.stepOf", { step: String(index + 1) })}</p>
        <ol className="flex flex-wrap gap-2 text-sm">
          {SETUP_STEPS.map((name, at) => (
            <li
              key={name}
              aria-current={name === step ? "step" : undefined}
              className={at === index ? "font-semibold" : "text-muted-foreground"}
            >
              {t(`projectSetup.${name}`)}
            </li>
          ))}
        </ol>
        <p className="text-sm">{t(`projectSetup.${step}Hint`)}</p>
      </header>

      {step === "analysis" ? (
        <div className="space-y-3">
          {summary}
          {architecturePending ? (
            <p className="text-sm" role="status">
              {t("projectSetup.architecturePending")}{" "}
              <Link
                className="text-primary underline"
                to={`/projects/${projectId}/analysis?architecture=1&continuePlan=1`}
              >
                {t("projectAnalysis.openAnalysis")}
              </Link>
            </p>
          ) : (
            <>
              <AnalysisAgentPicker
                role="planning"
                accountId={accountId}
                value={plannerId}
                onChange={setPlannerId}
                disabled={busy}
              />
              <Button disabled={!plannerId || !analysisText.trim() || busy} onClick={inspect}>
                {t("projectSetup.inspect")}
              </Button>
              {inspectionJob ? <JobProgress job={inspectionJob} progressLabel={t("projectSetup.inspecting")} /> : null}
            </>
          )}
        </div>
      ) : null}

      {step === "plan" ? (
        <div className="space-y-3">
          <DateSelects
            label={t("planView.startDate")}
            value={form.startDate}
            max={form.deadline ?? undefined}
            onChange={(startDate) => update({ startDate })}
          />
          <label className="flex items-center gap-2 text-sm">
            <Checkbox
              checked={form.deadline !== null}
              onCheckedChange={(checked) => update({ deadline: checked === true ? form.startDate : null })}
            />
            {t("projectSetup.withDeadline")}
          </label>
          {form.deadline !== null ? (
            <DateSelects
              label={t("projectSetup.deadline")}
              value={form.deadline}
              min={form.startDate}
              onChange={(deadline) => update({ deadline })}
            />
          ) : null}
          <ModeCards value={form.mode} onChange={(mode) => update({ mode })} />
          {form.mode === "sprints" ? (
            <label className="block text-sm">
              {t("projectSetup.sprintDays")}
              <input
                type="number"
                className="ml-2 w-20 rounded-md border border-input bg-card px-2 py-1"
                min={SPRINT_DAYS.min}
                max={SPRINT_DAYS.max}
                value={form.sprintDays}
                onChange={(event) => update({ sprintDays: Number(event.target.value) })}
              />
            </label>
          ) : null}
        </div>
      ) : null}

      {step === "technology" ? (
        <div className="space-y-3">
          {form.choices === null ? (
            <>
              <p className="text-sm">{t("projectSetup.setupExcluded")}</p>
              <Button size="sm" variant="outline" onClick={() => update({ choices: [] })}>
                {t("projectSetup.includeSetup")}
              </Button>
            </>
          ) : (
            <>
              <ChoiceList
                choices={form.choices}
                advice={inspection?.advice ?? null}
                disabled={busy}
                onChange={(choices) => update({ choices })}
              />
              {inspection?.advice?.questions.length ? (
                <div className="text-sm">
                  <p className="font-medium">{t("projectSetup.openQuestions")}</p>
                  <ul className="list-disc pl-5">
                    {inspection.advice.questions.map((question) => (
                      <li key={question}>{question}</li>
                    ))}
                  </ul>
                </div>
              ) : null}
              <div className="flex flex-wrap gap-2">
                <Button size="sm" variant="outline" disabled={busy || !plannerId} onClick={inspect}>
                  {t("projectSetup.reassess")}
                </Button>
                <Button size="sm" variant="outline" disabled={busy} onClick={() => update({ choices: null })}>
                  {t("projectSetup.excludeSetup")}
                </Button>
              </div>
              {inspectionJob?.status === "running" || inspectionJob?.status === "failed" ? (
                <JobProgress job={inspectionJob} progressLabel={t("projectSetup.inspecting")} />
              ) : null}
            </>
          )}
        </div>
      ) : null}

      {step === "review" ? (
        <div className="space-y-3" data-testid="plan-setup-review">
          <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
            <dt>{t("planView.startDate")}</dt>
            <dd>{form.startDate}</dd>
            <dt>{t("projectSetup.deadline")}</dt>
            <dd>{form.deadline ?? "—"}</dd>
            <dt>{t("planView.mode")}</dt>
            <dd>
              {t(`planView.mode_${form.mode}`)}
              {form.mode === "sprints" ? ` · ${t("projectSetup.sprintDays")} ${form.sprintDays}` : ""}
            </dd>
          </dl>
          {form.choices === null ? (
            <p className="text-sm">{t("projectSetup.setupExcluded")}</p>
          ) : (
            <ul className="list-disc pl-5 text-sm">
              {form.choices.map((choice) => (
                <li key={choice.field}>
                  {choice.field}: {choice.value}
                  {choice.overrideReason ? ` (${choice.overrideReason})` : ""}
                </li>
              ))}
            </ul>
          )}
          <label className="flex items-center gap-2 text-sm">
            <Checkbox
              checked={form.confirmed}
              disabled={generating}
              onCheckedChange={(checked) => setForm((current) => ({ ...current, confirmed: checked === true }))}
            />
            {t("projectSetup.confirmChoices")}
          </label>
        </div>
      ) : null}

      <Problems keys={problems} />
      <footer className="flex flex-wrap gap-2">
        {index > 0 ? (
          <Button
            variant="outline"
            disabled={busy}
            onClick={() => {
              setProblems([]);
              setForm((current) => ({ ...current, confirmed: false }));
              setStep(previousStep(step));
            }}
          >
            {t("projectSetup.back")}
          </Button>
        ) : null}
        {step !== "review" ? (
          <Button disabled={busy || !inspected || architecturePending} onClick={goOn}>
            {t("projectSetup.continue")}
          </Button>
        ) : generating ? (
          <Button variant="outline" onClick={() => planKey && void cancelBackgroundJob(planKey)}>
            {t("planView.stop")}
          </Button>
        ) : (
          <Button
            disabled={!form.confirmed || choiceProblems(form.choices).length > 0 || !inspected || architecturePending}
            onClick={generate}
          >
            {t("planView.generate")}
          </Button>
        )}
      </footer>
      {planJob ? <JobProgress job={planJob} progressLabel={t("planView.jobProgress")} /> : null}
    </section>
  );
}
