// What an answer proposes: new tasks to create on the board, and missions
// the persona follows.
import { format } from "date-fns";
import { useEffect, useState } from "react";
import { emitTasksChanged } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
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

export function MessageActions({
  accountId,
  message,
  onNavigate,
}: {
  accountId: string;
  message: ChatMessage;
  onNavigate: Navigate;
}) {
  return (
    <>
      {message.actions.map((action, index) =>
        isTaskProposal(action) ? (
          <ProposalCard key={index} message={message} index={index} proposal={action} onNavigate={onNavigate} />
        ) : isMissionProposal(action) ? (
          <MissionAction key={index} accountId={accountId} proposal={action} />
        ) : null,
      )}
    </>
  );
}
