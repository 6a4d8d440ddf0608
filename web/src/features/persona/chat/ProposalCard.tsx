// A task proposal of an answer (a new task, new collaborators, a solution to
// publish): what it would do, with the names it touches, and applying it
// once. A result stored earlier, in any window, shows in place of the button.
import { format } from "date-fns";
import { useEffect, useState, type ReactNode } from "react";
import { useAuth } from "@/features/auth";
import { emitTasksChanged } from "@/features/tasks";
import { useTranslate } from "@/platform/i18n/locale";
import type { ChatMessage } from "./conversation";
import { PersonaMarkdown } from "./PersonaMarkdown";
import { proposalView } from "./proposalView";
import { applyTaskProposal, storedProposalResult, type ProposalResult, type TaskProposal } from "./proposals";
import { defaultAssigneeStatus, type ProjectPerson } from "./defaultAssignee";
import { useProposalNames } from "./useProposalNames";
import { useProjectPeople, useTaskDefault } from "./useTaskDefault";

type Navigate = (path: string) => void;

const noonDate = (text: string) => format(new Date(`${text}T12:00:00`), "dd/MM/yyyy");

function ResultLine({ result, onNavigate }: { result: ProposalResult; onNavigate: Navigate }) {
  const t = useTranslate();
  const href = `/projects/${result.projectId}?task=${result.taskId}`;
  return (
    <p>
      {result.message}{" "}
      <a
        href={href}
        className="underline"
        onClick={(event) => {
          event.preventDefault();
          onNavigate(href);
        }}
      >
        {t("tobbin.openTask")}
      </a>
    </p>
  );
}

function useApply(message: ChatMessage, index: number) {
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
  return { checking, applying, result, error, apply };
}

/** The default assignee a new task asks for before it is created from the card. */
function useDefaultAssignee(projectId: string | null) {
  const { user, currentAccount } = useAuth();
  const row = useTaskDefault(
    projectId && user && currentAccount ? { accountId: currentAccount.id, userId: user.id } : null,
  );
  const members = useProjectPeople(projectId);
  return { row, members, status: defaultAssigneeStatus(members, row) };
}

function DefaultAssigneeField({ assignee }: { assignee: ReturnType<typeof useDefaultAssignee> }) {
  const t = useTranslate();
  const { row, members, status } = assignee;
  const people: ProjectPerson[] = members ?? [];
  return (
    <div className="space-y-0.5">
      <label className="flex flex-col gap-0.5">
        <span className="font-medium">{t("tobbin.defaultAssignee")}</span>
        <select
          className="rounded border bg-background px-1 py-0.5"
          value={row.assigneeId && people.some((person) => person.id === row.assigneeId) ? row.assigneeId : ""}
          disabled={members === null || row.loading || row.saving || people.length === 0}
          onChange={(event) => event.target.value && row.save(event.target.value)}
        >
          <option value="">
            {members === null || row.loading ? t("tobbin.loadingPeople") : t("tobbin.choosePerson")}
          </option>
          {people.map((person) => (
            <option key={person.id} value={person.id}>
              {person.name}
            </option>
          ))}
        </select>
      </label>
      <p className="text-muted-foreground">{t("tobbin.defaultAssigneeNote")}</p>
      {status.text && (
        <p role={row.error ? "alert" : "status"} className={row.error ? "text-destructive" : undefined}>
          {status.text}
        </p>
      )}
    </div>
  );
}

export function ProposalCard({
  message,
  index,
  proposal,
  onNavigate,
  statusBlock,
}: {
  message: ChatMessage;
  index: number;
  proposal: TaskProposal;
  onNavigate: Navigate;
  /** Inside an Autopilot card: its status block, shown in place of the button. */
  statusBlock?: ReactNode;
}) {
  const t = useTranslate();
  const names = useProposalNames(proposal);
  const state = useApply(message, index);
  const inAutopilot = statusBlock !== undefined;
  const create = proposal.type === "create_task" ? proposal : null;
  // A new task applied from this card asks for the default assignee first.
  const asksDefault = create !== null && !inAutopilot && !state.checking && !state.result;
  const assignee = useDefaultAssignee(asksDefault ? proposal.projectId : null);
  const view = names
    ? proposalView(proposal, message.actions, names, {
        inAutopilot,
        defaultAssignee: asksDefault ? assignee.status.chosen : undefined,
      })
    : null;
  const content = (
    <>
      <div className="text-sm font-semibold">{view?.heading ?? "…"}</div>
      {view?.projectLine && <p className="text-muted-foreground">{view.projectLine}</p>}
      {view?.body && <PersonaMarkdown text={view.body} citations={message.citations} onNavigate={onNavigate} />}
      {create?.description && <p className="whitespace-pre-wrap">{create.description}</p>}
      {!!view?.dependencies.length && (
        <p>
          {t("autonomy.dependencies")}: {view.dependencies.join(", ")}
        </p>
      )}
      {!!create?.checklist?.length && (
        <div>
          <div className="font-medium">{t("autonomy.checklist")}</div>
          <ul className="space-y-0.5">
            {create.checklist.map((item) => (
              <li key={item}>
                <label className="flex gap-1">
                  <input type="checkbox" disabled /> {item}
                </label>
              </li>
            ))}
          </ul>
        </div>
      )}
      {view?.tester && (
        <p>
          {t("autonomy.reviewTester")}: {view.tester}
        </p>
      )}
      {create?.startDate && create.endDate && (
        <p>{t("tobbin.proposedDates", { start: noonDate(create.startDate), end: noonDate(create.endDate) })}</p>
      )}
      {!!view?.participants.length && (
        <ul className="flex flex-wrap gap-1">
          {view.participants.map((person) => (
            <li key={`${person.kind}:${person.id}`} className="rounded-full border px-2 py-0.5">
              {person.name ?? t("tobbin.noLongerAvailable")} ·{" "}
              {person.kind === "person" ? t("tobbin.person") : t("tobbin.agent")}
            </li>
          ))}
        </ul>
      )}
      {asksDefault && <DefaultAssigneeField assignee={assignee} />}
      {view?.notes.map((note) => (
        <p key={note} className="text-muted-foreground">
          {note}
        </p>
      ))}
    </>
  );
  const action = state.checking ? (
    <p>{t("tobbin.checking")}</p>
  ) : state.result ? (
    <ResultLine result={state.result} onNavigate={onNavigate} />
  ) : inAutopilot ? null : (
    <button
      type="button"
      className="rounded-md bg-primary px-2 py-1 text-primary-foreground disabled:opacity-50"
      disabled={state.applying || !view?.available}
      onClick={state.apply}
    >
      {state.applying ? t("tobbin.applying") : (view?.buttonLabel ?? t("tobbin.createTask"))}
    </button>
  );
  const error = state.error && (
    <p role="alert" className="text-destructive">
      {state.error}
    </p>
  );
  if (inAutopilot)
    return (
      <div className="space-y-1">
        {content}
        {statusBlock}
        {state.result && action}
        {error}
      </div>
    );
  return (
    <section aria-label={t("tobbin.proposal")} className="mt-2 space-y-1 rounded-md border bg-background p-2 text-xs">
      <div className="font-medium text-muted-foreground">
        {state.result ? t("tobbin.proposalApplied") : t("tobbin.workTogether")}
      </div>
      {content}
      {action}
      {error}
    </section>
  );
}
