import { translate } from "@/platform/i18n/translator";
import {
  runAgentSequence,
  type AgentTurnEntry,
  type SequenceOutcome,
  type SequenceTurn,
  type SequenceTurnResult,
} from "./agentSequence";
import { isVerifiable, MAX_CORRECTIVE_TURNS, workWasDone, type CheckedSnapshot } from "./workVerification";

export type VerifiedWorkServices = {
  /** The folder's git snapshot; a failure counts as an unverifiable snapshot. */
  snapshot: (cwd: string) => Promise<CheckedSnapshot>;
  runTurn: (turn: SequenceTurn) => Promise<SequenceTurnResult>;
  isAborted: () => boolean;
};

export type VerifiedWorkOptions = {
  chatId: string;
  message: string;
  mode: "agent" | "ask";
  cwd: string | null;
  gitEnabled: boolean;
  turns: ReadonlyArray<AgentTurnEntry | null | undefined>;
};

function checkAborted(services: VerifiedWorkServices): void {
  if (services.isAborted()) throw new Error(translate("errors.runAborted"));
}

async function safeSnapshot(services: VerifiedWorkServices, cwd: string): Promise<CheckedSnapshot> {
  try {
    return await services.snapshot(cwd);
  } catch (failure) {
    return { files: [], diff: "", error: failure instanceof Error ? failure.message : String(failure) };
  }
}

function correctiveMessage(attempt: number): string {
  return [
    translate("agentPrompt.replyIn"),
    translate("agentPrompt.retryHeader", { attempt, max: MAX_CORRECTIVE_TURNS }),
    translate("agentPrompt.retryNotInRepo"),
    translate("agentPrompt.retryApply"),
    translate("agentPrompt.retryDontPlan"),
    translate("agentPrompt.retryNoChange", { marker: translate("agentPrompt.noChangeMarker") }),
  ].join("\n");
}

/**
 * Runs the agents and, for agent work in a git folder, checks that an agent
 * that says it is done really changed something, giving it up to two
 * corrective turns before the task fails for a person to review.
 */
export async function runVerifiedTurns(
  options: VerifiedWorkOptions,
  services: VerifiedWorkServices,
): Promise<SequenceOutcome> {
  const agentMode = options.mode === "agent";
  const verifying = agentMode && Boolean(options.cwd) && options.gitEnabled;
  const baseline = verifying ? await safeSnapshot(services, options.cwd!) : null;
  const outcome = await runAgentSequence({
    chatId: options.chatId,
    requestMessage: options.message,
    turns: options.turns,
    beforeTurn: () => {
      if (agentMode) checkAborted(services);
    },
    runTurn: services.runTurn,
  });
  if (!verifying || !outcome.lastTurn || !isVerifiable(baseline)) return outcome;

  let corrections = 0;
  for (;;) {
    const current = await safeSnapshot(services, options.cwd!);
    if (workWasDone({ baseline, current, usedWriteTools: outcome.usedWriteTools, lastText: outcome.lastContent })) {
      return outcome;
    }
    if (corrections >= MAX_CORRECTIVE_TURNS) {
      const attempts = corrections + 1;
      throw new Error(
        attempts === 1
          ? translate("agentPrompt.noWorkFailOne")
          : translate("agentPrompt.noWorkFailMany", { count: attempts }),
      );
    }
    corrections += 1;
    checkAborted(services);
    const result = await services.runTurn({
      entry: outcome.lastTurn,
      index: options.turns.indexOf(outcome.lastTurn),
      cliConversationId: outcome.lastCliConversationId!,
      message: correctiveMessage(corrections),
      recordsUserMessage: false,
    });
    outcome.usedWriteTools ||= result.usedWriteTools;
    outcome.lastContent = result.content;
  }
}

// Fixed in Italian, like the other texts the backend and the agents match on.
const COMMENTS_CHANGED_MESSAGE =
  "Sono arrivati commenti nuovi o modificati durante il Run. Analizza il contesto aggiornato, completa le richieste mancanti e verifica il risultato.";

/** A comment as the re-run check reads it. */
export type WatchedComment = { id: string; content: string; updated_at: string | null; author_agent_id: string | null };

function humanCommentState(comments: readonly WatchedComment[]): Map<string, string> {
  return new Map(
    comments
      .filter((comment) => !comment.author_agent_id)
      .map((comment) => [comment.id, `${comment.updated_at ?? ""}\u0000${comment.content}`]),
  );
}

function hasNewHumanComments(before: Map<string, string>, after: Map<string, string>): boolean {
  for (const [id, state] of after) if (before.get(id) !== state) return true;
  return false;
}

/**
 * Agent work that also answers comments people add while it runs: after
 * each run the task's comments are read again, and a new or changed human
 * comment starts one more run.
 */
export async function runAgentWork(
  options: VerifiedWorkOptions & { loadComments: () => Promise<WatchedComment[]> },
  services: VerifiedWorkServices,
  onRun?: (run: { comments: WatchedComment[]; repetition: number }) => void,
): Promise<SequenceOutcome> {
  if (options.mode === "ask") return runVerifiedTurns(options, services);
  checkAborted(services);
  let comments = await options.loadComments();
  for (let repetition = 0; ; repetition += 1) {
    checkAborted(services);
    onRun?.({ comments, repetition });
    const message = repetition === 0 ? options.message : COMMENTS_CHANGED_MESSAGE;
    const outcome = await runVerifiedTurns({ ...options, message }, services);
    checkAborted(services);
    const after = await options.loadComments();
    if (!hasNewHumanComments(humanCommentState(comments), humanCommentState(after))) return outcome;
    comments = after;
  }
}
