// One round at a creative table on this computer: every seat it runs that
// owes the message a turn claims it, runs it with a time limit, and publishes
// the pass, the contribution or the summary; a failure is stored as the
// turn's error. The backend's claim decides which computer runs each turn.
import { translate } from "@/platform/i18n/translator";
import type { SessionSnapshot, TableMessage, TableSeat } from "../model/sessionSnapshot";
import { isSummaryRequest, seatsToRun } from "./roundPlan";
import { turnFailureText, type AnswerPrototype, type Contribution, type CreativeSummary } from "./turnAnswer";
import { createTurnProgressReporter, type TurnProgress } from "./progressReporter";

export const TURN_LIMIT_MS = 900_000;

export type TurnIdentity = { sessionId: string; messageId: string; agentId: string; executionId: string };

export type PrototypeUpload = {
  id: string;
  material_id: string;
  base_version: number;
  storage_path: string;
  byte_size: number;
};

export type TurnResult = { answer: Contribution | null; summary: CreativeSummary | null };

export type RoundDependencies = {
  claim: (turn: TurnIdentity) => Promise<boolean>;
  claimRetry: (turn: TurnIdentity, previousExecutionId: string) => Promise<boolean>;
  /** Sends one progress state; resolves true when stored. */
  progress: (turn: TurnIdentity, state: TurnProgress) => Promise<boolean>;
  finishTurn: (
    turn: TurnIdentity,
    body: string | null,
    materials: Array<{ id: string; kind: string; title: string; body: string }>,
    votes: Array<{ material_id: string; value: number }>,
    error: string | null,
  ) => Promise<boolean>;
  finishSummary: (turn: TurnIdentity, summary: CreativeSummary) => Promise<boolean>;
  /** Stores one prototype of the answer as a new version file; resolves with its version record. */
  uploadPrototype: (turn: TurnIdentity, prototype: AnswerPrototype, materialId: string) => Promise<PrototypeUpload>;
  removePrototypes: (uploads: PrototypeUpload[]) => Promise<void>;
  finishPrototypeTurn: (
    turn: TurnIdentity,
    body: string,
    materials: Array<{ id: string; kind: string; title: string; body: string }>,
    votes: Array<{ material_id: string; value: number }>,
    prototypes: Array<PrototypeUpload & { title: string; body: string }>,
  ) => Promise<boolean>;
  runTurn: (
    turn: TurnIdentity,
    options: { signal: AbortSignal; previousError: string | null; onProgress: (state: TurnProgress) => void },
  ) => Promise<TurnResult>;
  newId: () => string;
  /** Shows a seat's outcome on this computer. */
  outcome: (agentId: string, outcome: "passed" | "contributed" | "error", error?: string) => void;
};

/** Rejects after `ms` with the text of an unfinished turn, aborting `controller`. */
function limitTurn<T>(work: Promise<T>, controller: AbortController, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new Error(translate("creativeTable.turn.notCompleted")));
    }, ms);
  });
  return Promise.race([work, expired]).finally(() => clearTimeout(timer));
}

/** What a round keeps of its turn's uploads: removed again when the turn fails before anything was stored. */
type Uploads = { files: PrototypeUpload[]; stored: boolean };

async function publish(deps: RoundDependencies, turn: TurnIdentity, result: TurnResult, uploads: Uploads) {
  if (result.summary) {
    if (!(await deps.finishSummary(turn, result.summary)))
      throw new Error(translate("creativeTable.turn.summaryNotSaved"));
    return "contributed" as const;
  }
  const answer = result.answer;
  if (!answer || answer.decision === "pass") {
    await deps.finishTurn(turn, null, [], [], null);
    return "passed" as const;
  }
  const materials = answer.materials.map((material) => ({
    id: deps.newId(),
    kind: material.kind,
    title: material.title,
    body: material.body,
  }));
  // A vote of 0 asks for no vote: nothing to store.
  const votes = answer.votes.filter((vote) => vote.value !== 0);
  const prototypes = answer.prototypes ?? [];
  if (prototypes.length) {
    const published = [];
    for (const prototype of prototypes) {
      const upload = await deps.uploadPrototype(turn, prototype, prototype.materialId ?? deps.newId());
      uploads.files.push(upload);
      published.push({ ...upload, title: prototype.title, body: prototype.body });
    }
    uploads.stored = true;
    if (!(await deps.finishPrototypeTurn(turn, answer.body, materials, votes, published)))
      throw new Error(translate("creativeTable.turn.prototypeNotPublished"));
    return "contributed" as const;
  }
  uploads.stored = true;
  if (!(await deps.finishTurn(turn, answer.body, materials, votes, null)))
    throw new Error(translate("creativeTable.turn.contributionNotSaved"));
  return "contributed" as const;
}

async function runSeat(
  deps: RoundDependencies,
  snapshot: SessionSnapshot,
  message: TableMessage,
  seat: TableSeat,
  signal: AbortSignal,
  limitMs: number,
) {
  const stored = snapshot.turns.find((turn) => turn.message_id === message.id && turn.agent_id === seat.agent_id);
  const turn: TurnIdentity = {
    sessionId: snapshot.session!.id,
    messageId: message.id,
    agentId: seat.agent_id,
    executionId: deps.newId(),
  };
  let claimed: boolean;
  try {
    claimed = stored?.retry_requested ? await deps.claimRetry(turn, stored.execution_id) : await deps.claim(turn);
  } catch (failure) {
    deps.outcome(seat.agent_id, "error", turnFailureText(failure));
    throw failure;
  }
  if (!claimed) return;
  const controller = new AbortController();
  const abort = () => controller.abort();
  signal.addEventListener("abort", abort);
  const reporter = createTurnProgressReporter((state) => deps.progress(turn, state));
  const uploads: Uploads = { files: [], stored: false };
  try {
    reporter.update({ stage: "queued", draftText: "" });
    const result = await limitTurn(
      deps.runTurn(turn, {
        signal: controller.signal,
        previousError: stored?.retry_requested ? stored.error : null,
        onProgress: reporter.update,
      }),
      controller,
      limitMs,
    );
    deps.outcome(seat.agent_id, await publish(deps, turn, result, uploads));
  } catch (failure) {
    const text = turnFailureText(failure);
    if (!uploads.stored) await deps.removePrototypes(uploads.files).catch(() => undefined);
    await deps.finishTurn(turn, null, [], [], text).catch(() => undefined);
    deps.outcome(seat.agent_id, "error", text);
    if (signal.aborted) throw failure;
  } finally {
    reporter.close();
    signal.removeEventListener("abort", abort);
  }
}

/**
 * Runs every turn this user owes `message`, all at once; resolves when all
 * have settled, rejecting with the first claim failure.
 */
export async function runCreativeTableRound(
  snapshot: SessionSnapshot,
  message: TableMessage,
  userId: string,
  deps: RoundDependencies,
  signal: AbortSignal,
  limitMs = TURN_LIMIT_MS,
): Promise<void> {
  const session = snapshot.session;
  if (!session?.project_id) return;
  if (session.status !== "active" && !isSummaryRequest(message)) return;
  const seats = seatsToRun(snapshot, message, userId);
  const settled = await Promise.allSettled(
    seats.map((seat) => runSeat(deps, snapshot, message, seat, signal, limitMs)),
  );
  const failed = settled.find((outcome) => outcome.status === "rejected");
  if (failed) throw failed.reason;
}
