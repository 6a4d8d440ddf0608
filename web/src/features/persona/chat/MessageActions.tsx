// What an answer proposes: new tasks to create on the board, missions the
// persona follows, and what Autopilot made of a proposal (an action waiting
// for the user's approval, or running on the user's computer).
import { format } from "date-fns";
import { useEffect, useState } from "react";
import { emitTasksChanged } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import {
  approveAutonomyAction,
  resultText,
  shownStatus,
  useMessageActionRows,
  type AutonomyActionRow,
} from "./autonomyActions";
import type { ChatMessage } from "./conversation";
import { PersonaMarkdown } from "./PersonaMarkdown";
import {
  applyTaskProposal,
  isMissionProposal,
  isTaskProposal,
  startMission,
  storedProposalResult,
  type MissionProposal,
  type ProposalResult,
  type TaskProposal,
} from "./proposals";

type Navigate = (path: string) => void;

const noonDate = (text: string) => format(new Date(`${text}T12:00:00`), "dd/MM/yyyy");

function ProposalCard({
  message,
  index,
  proposal,
  onNavigate,
}: {
  message: ChatMessage;
  index: number;
  proposal: TaskProposal;
  onNavigate: Navigate;
}) {
  const t = useTranslate();
  const [checking, setChecking] = useState(true);
  const [applying, setApplying] = useState(false);
  const [result, setResult] = useState<ProposalResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    storedProposalResult(message.id, index)
      .then((stored) => live && setResult(stored))
      .catch((failure: Error) => live && setError(failure.message))
      .finally(() => live && setChecking(false));
    return () => {
      live = false;
    };
  }, [message.id, index]);
  const apply = () => {
    if (applying || result) return;
    setApplying(true);
    setError(null);
    applyTaskProposal(message.id, index)
      .then((applied) => {
        setResult(applied);
        emitTasksChanged(applied.projectId);
      })
      .catch((failure: Error) => setError(failure.message || t("tobbin.proposalNotApplied")))
      .finally(() => setApplying(false));
  };
  return (
    <section aria-label={t("tobbin.proposal")} className="mt-2 space-y-1 rounded-md border bg-background p-2 text-xs">
      <div className="font-medium text-muted-foreground">
        {result ? t("tobbin.proposalApplied") : t("tobbin.workTogether")}
      </div>
      <div className="text-sm font-semibold">{proposal.title}</div>
      {proposal.reason && (
        <PersonaMarkdown text={proposal.reason} citations={message.citations} onNavigate={onNavigate} />
      )}
      {proposal.description && <p className="whitespace-pre-wrap">{proposal.description}</p>}
      {!!proposal.checklist?.length && (
        <ul className="space-y-0.5">
          {proposal.checklist.map((item) => (
            <li key={item}>
              <label className="flex gap-1">
                <input type="checkbox" disabled /> {item}
              </label>
            </li>
          ))}
        </ul>
      )}
      {proposal.startDate && proposal.endDate && (
        <p>{t("tobbin.proposedDates", { start: noonDate(proposal.startDate), end: noonDate(proposal.endDate) })}</p>
      )}
      <p className="text-muted-foreground">{t("tobbin.agentsNotStarted")}</p>
      {checking ? (
        <p>{t("tobbin.checking")}</p>
      ) : result ? (
        <p>
          {result.message}{" "}
          <a
            href={`/projects/${result.projectId}?task=${result.taskId}`}
            className="underline"
            onClick={(event) => {
              event.preventDefault();
              onNavigate(`/projects/${result.projectId}?task=${result.taskId}`);
            }}
          >
            {t("tobbin.openTask")}
          </a>
        </p>
      ) : (
        <button
          type="button"
          className="rounded-md bg-primary px-2 py-1 text-primary-foreground disabled:opacity-50"
          disabled={applying}
          onClick={apply}
        >
          {applying ? t("tobbin.applying") : t("tobbin.createTask")}
        </button>
      )}
      {error && (
        <p role="alert" className="text-destructive">
          {error}
        </p>
      )}
    </section>
  );
}

function MissionAction({ accountId, proposal }: { accountId: string; proposal: MissionProposal }) {
  const t = useTranslate();
  const [state, setState] = useState<{ running: boolean; done: string | null; error: string | null }>({
    running: false,
    done: null,
    error: null,
  });
  const run = () => {
    setState({ running: true, done: null, error: null });
    startMission(accountId, proposal)
      .then((done) => setState({ running: false, done, error: null }))
      .catch((failure: Error) =>
        setState({ running: false, done: null, error: failure.message || t("tobbin.actionFailed") }),
      );
  };
  return (
    <section className="mt-2 space-y-1 rounded-md border bg-background p-2 text-xs">
      <p>{proposal.goal}</p>
      {state.done ? (
        <p>
          {t("tobbin.requestHandled")} · {state.done}
        </p>
      ) : (
        <button type="button" className="rounded-md border px-2 py-1" disabled={state.running} onClick={run}>
          {state.running ? t("tobbin.inProgress") : t("tobbin.followProject")}
        </button>
      )}
      {state.error && (
        <p role="alert" className="text-destructive">
          {state.error}
        </p>
      )}
    </section>
  );
}

/** The text an action proposes, whatever its kind. */
function actionText(action: unknown): string {
  const fields = (action ?? {}) as Record<string, unknown>;
  for (const name of ["title", "instruction", "goal", "message", "content", "reason"]) {
    const value = fields[name];
    if (typeof value === "string" && value.trim()) return value;
  }
  return "";
}

const CARD_KINDS = new Set(["create_task", "assign_task", "comment_task", "delegate", "request", "mission"]);

/** Autopilot's copy of a proposal: its state, its result, and the approval of a prepared one. */
function AutopilotCard({ row, action, onChanged }: { row: AutonomyActionRow; action: unknown; onChanged(): void }) {
  const t = useTranslate();
  const [approving, setApproving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const type = String((action as { type?: unknown } | null)?.type ?? "");
  const kind = CARD_KINDS.has(type) ? type : "delegate";
  const result = resultText(row);
  const approve = () => {
    if (approving) return;
    setApproving(true);
    setError(null);
    approveAutonomyAction(row.id)
      .catch((failure: Error) => setError(failure.message || t("autonomy.approvalNotSaved")))
      .finally(() => {
        setApproving(false);
        onChanged();
      });
  };
  return (
    <section
      aria-label={`${t("autopilot.proposalTitle")}: ${t(`autopilot.card_${kind}`)}`}
      className="mt-2 space-y-1 rounded-md border border-primary/40 bg-background p-2 text-xs"
    >
      <div className="font-medium text-muted-foreground">Autopilot · {t(`autopilot.card_${kind}`)}</div>
      <p className="whitespace-pre-wrap">{actionText(action)}</p>
      <p className="font-medium">{t(`autonomy.status_${shownStatus(row)}`)}</p>
      {result ? <p>{result}</p> : null}
      {row.status === "prepared" ? (
        <button
          type="button"
          className="rounded-md bg-primary px-2 py-1 text-primary-foreground disabled:opacity-50"
          disabled={approving}
          onClick={approve}
        >
          {t("autonomy.approve")}
        </button>
      ) : null}
      {error ? (
        <p role="alert" className="text-destructive">
          {error}
        </p>
      ) : null}
    </section>
  );
}

export function MessageActions({
  accountId,
  message,
  onNavigate,
}: {
  accountId: string;
  message: ChatMessage;
  onNavigate: Navigate;
}) {
  const rows = useMessageActionRows(message.id, message.actions.length > 0);
  return (
    <>
      {message.actions.map((action, index) =>
        rows.byIndex.has(index) ? (
          <AutopilotCard key={index} row={rows.byIndex.get(index)!} action={action} onChanged={rows.reload} />
        ) : isTaskProposal(action) ? (
          <ProposalCard key={index} message={message} index={index} proposal={action} onNavigate={onNavigate} />
        ) : isMissionProposal(action) ? (
          <MissionAction key={index} accountId={accountId} proposal={action} />
        ) : null,
      )}
    </>
  );
}
