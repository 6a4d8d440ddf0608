import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { toast } from "@/features/toasts";
import { retryBrainstormingAgentTurn } from "../api/services";
import type { SessionSnapshot, TableSeat, TableTurn } from "../model/sessionSnapshot";
import { isHumanMessage, isSummaryRequest, seatAnswers } from "../turns/roundPlan";
import type { SeatOutcome } from "../turns/useCreativeTableHost";

type ActivityRow = { seat: TableSeat; text: string; draft: string; turn: TableTurn | null; failed?: boolean };

const STAGE_KEYS: Record<string, string> = {
  queued: "creativeTable.turn.queued",
  thinking: "creativeTable.turn.preparingAContribution",
  generating: "creativeTable.turn.generatingAnImage",
  answering: "creativeTable.turn.writing",
};

/** What the table's agents are doing about the latest message of the people: running, or failed with a retry. */
export function AgentActivity({
  snapshot,
  outcomes,
  refresh,
}: {
  snapshot: SessionSnapshot;
  outcomes: Record<string, SeatOutcome>;
  refresh: () => Promise<void>;
}) {
  const { t } = useLocale();
  const latest = snapshot.messages.filter((message) => isHumanMessage(message) && !isSummaryRequest(message)).at(-1);
  if (!latest || snapshot.session?.status !== "active") return null;
  const rows = snapshot.agents
    .filter((seat) => seatAnswers(snapshot, latest, seat))
    .flatMap((seat): ActivityRow[] => {
      const turn = snapshot.turns.find((item) => item.message_id === latest.id && item.agent_id === seat.agent_id);
      const local = outcomes[`${latest.id}:${seat.agent_id}`];
      if (turn?.status === "running")
        return [{ seat, text: t(STAGE_KEYS[turn.stage] ?? STAGE_KEYS.queued), draft: turn.draft_text ?? "", turn }];
      if (turn?.status === "failed")
        return [{ seat, text: turn.error || t("creativeTable.turn.notCompletedShort"), draft: "", turn, failed: true }];
      if (!turn && local?.outcome === "error")
        return [{ seat, text: local.error || t("creativeTable.turn.notStarted"), draft: "", turn: null }];
      return [];
    });
  if (!rows.length) return null;
  const retry = async (agentId: string, executionId: string) => {
    try {
      if (!(await retryBrainstormingAgentTurn(snapshot.session!.id, latest.id, agentId, executionId)))
        throw new Error("not retried");
      await refresh();
    } catch {
      toast.error(t("creativeTable.turn.retryRefused"));
    }
  };
  return (
    <ul className="flex flex-col gap-1 border-b bg-muted/40 px-3 py-2 text-sm" data-testid="agent-activity">
      {rows.map((row) => (
        <li key={row.seat.agent_id} className="flex items-center gap-2" data-agent-id={row.seat.agent_id}>
          <span className="font-medium">{row.seat.name}</span>
          <span className={row.failed || !row.turn ? "text-destructive" : "text-muted-foreground"}>{row.text}</span>
          {row.draft ? <span className="truncate italic">{row.draft}▍</span> : null}
          {row.failed && row.turn && !row.turn.retry_requested ? (
            <Button size="sm" variant="outline" onClick={() => void retry(row.seat.agent_id, row.turn!.execution_id)}>
              {t("creativeTable.turn.retry")}
            </Button>
          ) : null}
        </li>
      ))}
    </ul>
  );
}
