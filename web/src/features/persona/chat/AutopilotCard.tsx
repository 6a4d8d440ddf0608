// Autopilot's copy of a proposal: the action prepared for the user's
// approval or run by the computer, with its state, its result and the
// approval of a prepared one. A task proposal shows its card inside.
import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { approveAutonomyAction, resultText, shownStatus, type AutonomyActionRow } from "./autonomyActions";
import type { ChatMessage } from "./conversation";
import { ProposalCard } from "./ProposalCard";
import { isTaskProposal } from "./proposals";

/** The text an action proposes, whatever its kind. */
export function actionText(action: unknown): string {
  const fields = (action ?? {}) as Record<string, unknown>;
  for (const name of ["title", "instruction", "goal", "message", "content", "reason"]) {
    const value = fields[name];
    if (typeof value === "string" && value.trim()) return value;
  }
  return "";
}

const CARD_KINDS = new Set(["create_task", "assign_task", "comment_task", "delegate", "request", "mission"]);

/** Autopilot's copy of a proposal: its state, its result, and the approval of a prepared one. */
export function AutopilotCard({
  row,
  action,
  message,
  index,
  onChanged,
  onNavigate,
  onApproving,
}: {
  row: AutonomyActionRow;
  action: unknown;
  message: ChatMessage;
  index: number;
  onChanged(): void;
  onNavigate(path: string): void;
  /** Told when an approval starts and ends (a dialog stays open meanwhile). */
  onApproving?(approving: boolean): void;
}) {
  const t = useTranslate();
  const [approving, setApproving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const type = String((action as { type?: unknown } | null)?.type ?? "");
  const kind = CARD_KINDS.has(type) ? type : "delegate";
  const result = resultText(row);
  const approve = () => {
    if (approving) return;
    setApproving(true);
    onApproving?.(true);
    setError(null);
    approveAutonomyAction(row.id)
      .catch((failure: Error) => setError(failure.message || t("autonomy.approvalNotSaved")))
      .finally(() => {
        setApproving(false);
        onApproving?.(false);
        onChanged();
      });
  };
  const statusBlock = (
    <div className="space-y-1">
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
    </div>
  );
  return (
    <section
      aria-label={`${t("autopilot.proposalTitle")}: ${t(`autopilot.card_${kind}`)}`}
      className="mt-2 space-y-1 rounded-md border border-primary/40 bg-background p-2 text-xs"
    >
      <div className="font-medium text-muted-foreground">Autopilot · {t(`autopilot.card_${kind}`)}</div>
      {isTaskProposal(action) ? (
        <ProposalCard
          message={message}
          index={index}
          proposal={action}
          onNavigate={onNavigate}
          statusBlock={statusBlock}
        />
      ) : (
        <>
          <p className="whitespace-pre-wrap">{actionText(action)}</p>
          {statusBlock}
        </>
      )}
    </section>
  );
}
