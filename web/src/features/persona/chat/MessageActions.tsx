// What an answer proposes: tasks to create or change on the board, missions
// the persona follows, and what Autopilot made of a proposal (an action
// waiting for the user's approval, or running on the user's computer).
import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { AutopilotCard } from "./AutopilotCard";
import { useMessageActionRows } from "./autonomyActions";
import type { ChatMessage } from "./conversation";
import { ProposalCard } from "./ProposalCard";
import { isMissionProposal, isTaskProposal, startMission, type MissionProposal } from "./proposals";

type Navigate = (path: string) => void;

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
  const rows = useMessageActionRows(message.id, message.actions.length > 0);
  return (
    <>
      {message.actions.map((action, index) =>
        rows.byIndex.has(index) ? (
          <AutopilotCard
            key={index}
            row={rows.byIndex.get(index)!}
            action={action}
            message={message}
            index={index}
            onChanged={rows.reload}
            onNavigate={onNavigate}
          />
        ) : isTaskProposal(action) ? (
          <ProposalCard key={index} message={message} index={index} proposal={action} onNavigate={onNavigate} />
        ) : isMissionProposal(action) ? (
          <MissionAction key={index} accountId={accountId} proposal={action} />
        ) : null,
      )}
    </>
  );
}
