// Which messages of a creative table this computer answers, and with which
// of the agents it shares: a person's message of the current round (or a
// summary request) that some seat run here has not answered yet, or whose
// failed turn a person asked to retry.
import type { SessionSnapshot, TableMessage, TableSeat, TableTurn } from "../model/sessionSnapshot";

export const isHumanMessage = (message: TableMessage) =>
  message.agent_id === null && message.source !== "agent" && !message.trigger_message_id;

export const isSummaryRequest = (message: TableMessage) => message.purpose === "task_summary";

/** Whether the seat answers the message at all, whoever runs it. */
export function seatAnswers(snapshot: SessionSnapshot, message: TableMessage, seat: TableSeat): boolean {
  if (!isHumanMessage(message)) return false;
  if (seat.joined_at && seat.joined_at > message.created_at) return false;
  if (isSummaryRequest(message)) return message.summary_agent_id === seat.agent_id;
  if (message.reply_material_id) {
    const replied = snapshot.materials.find((material) => material.id === message.reply_material_id);
    if (replied?.prototype_version != null) return replied.agent_id === seat.agent_id;
  }
  return true;
}

const turnOf = (snapshot: SessionSnapshot, messageId: string, agentId: string): TableTurn | undefined =>
  snapshot.turns.find((turn) => turn.message_id === messageId && turn.agent_id === agentId);

/** The seats this user runs that still owe the message a turn: none yet, or a retry was asked for. */
export function seatsToRun(snapshot: SessionSnapshot, message: TableMessage, userId: string): TableSeat[] {
  return snapshot.agents.filter((seat) => {
    if (seat.runner_user_id !== userId || !seatAnswers(snapshot, message, seat)) return false;
    const turn = turnOf(snapshot, message.id, seat.agent_id);
    return !turn || turn.retry_requested === true;
  });
}

/** The key a message is processed under: a retry asked for later makes it a new key. */
export function messageKey(snapshot: SessionSnapshot, message: TableMessage): string {
  const retried = snapshot.turns
    .filter((turn) => turn.message_id === message.id && turn.retry_requested)
    .map((turn) => turn.execution_id)
    .sort();
  return JSON.stringify([message.id, retried]);
}

/**
 * The next message this computer should answer: summary requests first, then
 * the people's messages of the current round, in the table's order.
 */
export function nextMessage(
  snapshot: SessionSnapshot,
  userId: string,
  processed: ReadonlySet<string>,
): TableMessage | null {
  const session = snapshot.session;
  if (!session?.project_id) return null;
  const active = session.status === "active";
  const round = session.round_number ?? 0;
  const candidates = [
    ...snapshot.messages.filter(isSummaryRequest),
    ...snapshot.messages.filter((message) => !isSummaryRequest(message)),
  ];
  return (
    candidates.find((message) => {
      if (!isHumanMessage(message) || processed.has(messageKey(snapshot, message))) return false;
      if (!isSummaryRequest(message) && (!active || (message.round_number ?? 0) !== round)) return false;
      return seatsToRun(snapshot, message, userId).length > 0;
    }) ?? null
  );
}
