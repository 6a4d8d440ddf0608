import { useEffect, useMemo, useState } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  createBrainstormingTasks,
  requestBrainstormingTaskSummary,
  type BrainstormingTaskDraft,
} from "../api/services";
import { summaryMaterialIds, type SessionSnapshot } from "../model/sessionSnapshot";
import { draftFault, draftFromSummary } from "../model/taskDraft";
import type { CreativeTableStore as CreativeStore } from "../model/useCreativeTableSession";
import type { CreativeSummary } from "../turns/turnAnswer";

const errorText = (failure: unknown) => (failure instanceof Error ? failure.message : "");
const today = () => new Date().toISOString().slice(0, 10);

/** The latest summary request, its turn and what it came to. */
function summaryState(snapshot: SessionSnapshot) {
  const request = snapshot.messages.filter((message) => message.purpose === "task_summary").at(-1) ?? null;
  const turn = request
    ? (snapshot.turns.find((item) => item.message_id === request.id && item.agent_id === request.summary_agent_id) ??
      null)
    : null;
  const result = turn?.status === "finished" ? ((turn.result as CreativeSummary | null) ?? null) : null;
  return { request, turn, result };
}

function TaskReview({
  store,
  summary,
  onDone,
}: {
  store: CreativeStore;
  summary: CreativeSummary;
  onDone: (created: string[]) => void;
}) {
  const { t } = useLocale();
  const snapshot = store.snapshot;
  const allowed = useMemo(() => summaryMaterialIds(snapshot), [snapshot]);
  const [draft, setDraft] = useState<BrainstormingTaskDraft | null>(() =>
    draftFromSummary(summary, allowed, today(), () => crypto.randomUUID()),
  );
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  if (!draft)
    return (
      <div className="flex flex-col gap-2">
        <p className="whitespace-pre-wrap">{summary.body}</p>
        <p>{t("creativeTable.summary.noTasks")}</p>
        <Button
          size="sm"
          variant="outline"
          onClick={() => void store.end().catch(() => setError(t("creativeTable.summary.endFailed")))}
        >
          {t("creativeTable.summary.endWithoutTasks")}
        </Button>
        {error ? (
          <p role="alert" className="text-destructive">
            {error}
          </p>
        ) : null}
      </div>
    );
  const onTable = new Set(snapshot.materials.map((material) => material.id));
  const toggle = (id: string) =>
    setDraft({
      ...draft,
      material_ids: draft.material_ids.includes(id)
        ? draft.material_ids.filter((known) => known !== id)
        : [...draft.material_ids, id],
    });
  const create = async () => {
    const fault = draftFault(draft, onTable);
    if (fault) return setError(t(fault));
    const session = snapshot.session!;
    setSending(true);
    setError(null);
    try {
      const created = await createBrainstormingTasks(
        session.id,
        session.project_id!,
        [draft],
        snapshot.canvas_fingerprint,
      );
      onDone(created.map((task) => `#${task.task_number} ${task.name}`));
      await store.refresh();
    } catch (failure) {
      setError(errorText(failure) || t("creativeTable.summary.createFailed"));
    } finally {
      setSending(false);
    }
  };
  return (
    <form
      className="flex flex-col gap-2"
      data-testid="summary-task-review"
      onSubmit={(event) => {
        event.preventDefault();
        void create();
      }}
    >
      <p className="whitespace-pre-wrap">{summary.body}</p>
      <label className="flex flex-col gap-1">
        {t("creativeTable.summary.taskTitle")}
        <input
          className="rounded-md border bg-background p-1"
          maxLength={150}
          value={draft.name}
          onChange={(event) => setDraft({ ...draft, name: event.target.value })}
        />
      </label>
      <label className="flex flex-col gap-1">
        {t("creativeTable.summary.taskDescription")}
        <textarea
          className="min-h-20 rounded-md border bg-background p-1"
          value={draft.description}
          onChange={(event) => setDraft({ ...draft, description: event.target.value })}
        />
      </label>
      <fieldset className="flex flex-col gap-1">
        <legend>{t("creativeTable.summary.materials")}</legend>
        {snapshot.materials
          .filter((material) => allowed.has(material.id))
          .map((material) => (
            <label key={material.id} className="flex items-center gap-2">
              <input
                type="checkbox"
                checked={draft.material_ids.includes(material.id)}
                onChange={() => toggle(material.id)}
              />
              {material.title || material.body.slice(0, 60)}
            </label>
          ))}
      </fieldset>
      <p className="text-xs text-muted-foreground">{t("creativeTable.summary.endsSession")}</p>
      {error ? (
        <p role="alert" className="text-destructive">
          {error}
        </p>
      ) : null}
      <Button type="submit" size="sm" disabled={sending}>
        {t("creativeTable.summary.createTasks")}
      </Button>
    </form>
  );
}

/** The host's summary of the table: one shared agent prepares it, the host reviews the task and sends it to the board. */
export function SummaryPanel({ store, userId }: { store: CreativeStore; userId: string }) {
  const { t } = useLocale();
  const snapshot = store.snapshot;
  const ownAgents = snapshot.agents.filter((seat) => seat.runner_user_id === userId && !seat.is_tobbin);
  const [agentId, setAgentId] = useState(ownAgents[0]?.agent_id ?? "");
  const [requestError, setRequestError] = useState<string | null>(null);
  const [created, setCreated] = useState<string[]>([]);
  const { request, turn, result } = summaryState(snapshot);
  useEffect(() => {
    if (!agentId && ownAgents[0]) setAgentId(ownAgents[0].agent_id);
  }, [agentId, ownAgents]);

  const start = async () => {
    if (!agentId) return setRequestError(t("creativeTable.summary.addAnAgent"));
    setRequestError(null);
    try {
      await requestBrainstormingTaskSummary(snapshot.session!.id, crypto.randomUUID(), agentId);
      await store.refresh();
    } catch (failure) {
      setRequestError(errorText(failure) || t("creativeTable.summary.notRequested"));
    }
  };
  const outdated = !!request && !!result && request.summary_fingerprint !== snapshot.canvas_fingerprint;
  const failure =
    requestError ??
    (turn?.status === "failed" ? turn.error || t("creativeTable.summary.notPrepared") : null) ??
    (turn?.status === "finished" && !result ? t("creativeTable.summary.notPrepared") : null) ??
    (outdated ? t("creativeTable.summary.outdated") : null);

  return (
    <section className="flex flex-col gap-2 border-t p-3 text-sm" data-testid="summary-panel">
      <h3 className="font-medium">{t("creativeTable.summary.title")}</h3>
      {created.length ? (
        <div>
          <p>{t("creativeTable.summary.created")}</p>
          <ul>
            {created.map((name) => (
              <li key={name}>{name}</li>
            ))}
          </ul>
        </div>
      ) : null}
      {turn?.status === "running" ? (
        <p className="text-muted-foreground">
          {t("creativeTable.summary.preparing")} {turn.draft_text}
        </p>
      ) : null}
      {failure ? (
        <p role="alert" className="text-destructive">
          {failure}
        </p>
      ) : null}
      {result && !outdated && !created.length && snapshot.session?.status === "active" ? (
        <TaskReview key={turn?.execution_id} store={store} summary={result} onDone={setCreated} />
      ) : null}
      {turn?.status !== "running" && snapshot.session?.status === "active" ? (
        <div className="flex items-center gap-2">
          <select
            aria-label={t("creativeTable.summary.agent")}
            className="rounded-md border bg-background p-1"
            value={agentId}
            onChange={(event) => setAgentId(event.target.value)}
          >
            {ownAgents.map((seat) => (
              <option key={seat.agent_id} value={seat.agent_id}>
                {seat.name}
              </option>
            ))}
          </select>
          <Button size="sm" variant="outline" onClick={() => void start()}>
            {request ? t("creativeTable.summary.again") : t("creativeTable.summary.prepare")}
          </Button>
        </div>
      ) : null}
    </section>
  );
}
