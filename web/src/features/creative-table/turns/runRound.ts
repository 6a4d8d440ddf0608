// One round at a creative table on this computer: every seat it runs that
// owes the message a turn claims it, runs it with a time limit, and publishes
// the pass, the contribution or the summary; a failure is stored as the
// turn's error. The backend's claim decides which computer runs each turn.
import { resolvePrototypeImages } from "@/features/prototypes";
import { translate } from "@/platform/i18n/translator";
import type { StoredAgentImage } from "../api/services";
import type { SessionSnapshot, TableMessage, TableSeat } from "../model/sessionSnapshot";
import { isSummaryRequest, seatsToRun } from "./roundPlan";
import { turnFailureText, type AnswerPrototype, type Contribution, type CreativeSummary } from "./turnAnswer";
import { createTurnProgressReporter, type TurnProgress } from "./progressReporter";
import { prototypeImageIndexes, type TurnImage } from "./agentImages";

export const TURN_LIMIT_MS = 900_000;

export type TurnIdentity = { sessionId: string; messageId: string; agentId: string; executionId: string };

export type PrototypeUpload = {
  id: string;
  material_id: string;
  base_version: number;
  storage_path: string;
  byte_size: number;
};

export type TurnResult = {
  answer: Contribution | null;
  summary: CreativeSummary | null;
  /** The images the agent generated, in order; a material names one by its index. */
  images: TurnImage[];
  agentName: string;
  /** The persona's check of its sources, run again right before anything is stored. */
  verifyBeforePublish: (() => Promise<void>) | null;
};

export type TurnRunOptions = {
  signal: AbortSignal;
  previousError: string | null;
  /** Reports the turn's progress, at most every 500 ms. */
  onProgress: (state: TurnProgress) => void;
  /** Sends a progress state at once; resolves true when the table stored it. */
  reportNow: (state: TurnProgress) => Promise<boolean>;
};

type PublishedMaterial = { id: string; kind: string; title: string; body: string } & Partial<StoredAgentImage>;

export type RoundDependencies = {
  claim: (turn: TurnIdentity) => Promise<boolean>;
  claimRetry: (turn: TurnIdentity, previousExecutionId: string) => Promise<boolean>;
  /** Sends one progress state; resolves true when stored. */
  progress: (turn: TurnIdentity, state: TurnProgress) => Promise<boolean>;
  finishTurn: (
    turn: TurnIdentity,
    body: string | null,
    materials: PublishedMaterial[],
    votes: Array<{ material_id: string; value: number }>,
    error: string | null,
  ) => Promise<boolean>;
  finishSummary: (turn: TurnIdentity, summary: CreativeSummary) => Promise<boolean>;
  /** Stores one prototype of the answer as a new version file; resolves with its version record. */
  uploadPrototype: (turn: TurnIdentity, prototype: AnswerPrototype, materialId: string) => Promise<PrototypeUpload>;
  removePrototypes: (uploads: PrototypeUpload[]) => Promise<void>;
  /** Stores a generated image as the file of the new material `materialId`. */
  uploadImage: (turn: TurnIdentity, materialId: string, image: TurnImage) => Promise<StoredAgentImage>;
  removeImages: (paths: string[]) => Promise<void>;
  finishPrototypeTurn: (
    turn: TurnIdentity,
    body: string,
    materials: PublishedMaterial[],
    votes: Array<{ material_id: string; value: number }>,
    prototypes: Array<PrototypeUpload & { title: string; body: string }>,
  ) => Promise<boolean>;
  runTurn: (turn: TurnIdentity, options: TurnRunOptions) => Promise<TurnResult>;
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
type Uploads = { files: PrototypeUpload[]; images: string[]; stored: boolean };

/** Uploads generated image `index` for a new material, keeping its path for a later removal. */
function imageStore(deps: RoundDependencies, turn: TurnIdentity, result: TurnResult, uploads: Uploads) {
  return async (index: number, materialId: string) => {
    const stored = await deps.uploadImage(turn, materialId, result.images[index]);
    uploads.images.push(stored.image_storage_path);
    return stored;
  };
}

async function publish(deps: RoundDependencies, turn: TurnIdentity, result: TurnResult, uploads: Uploads) {
  if (result.summary) {
    await result.verifyBeforePublish?.();
    if (!(await deps.finishSummary(turn, result.summary)))
      throw new Error(translate("creativeTable.turn.summaryNotSaved"));
    return "contributed" as const;
  }
  const answer = result.answer;
  if (!answer || answer.decision === "pass") {
    await deps.finishTurn(turn, null, [], [], null);
    return "passed" as const;
  }
  const store = imageStore(deps, turn, result, uploads);
  const used = new Set<number>();
  // A vote of 0 asks for no vote: nothing to store.
  const votes = answer.votes.filter((vote) => vote.value !== 0);
  const published = [];
  for (const prototype of answer.prototypes ?? []) {
    prototypeImageIndexes(prototype.html).forEach((index) => used.add(index));
    const html = resolvePrototypeImages(prototype.html, result.images);
    const upload = await deps.uploadPrototype(turn, { ...prototype, html }, prototype.materialId ?? deps.newId());
    uploads.files.push(upload);
    published.push({ ...upload, title: prototype.title, body: prototype.body });
  }
  const materials: PublishedMaterial[] = [];
  for (const material of answer.materials) {
    const id = deps.newId();
    const image = material.imageIndex === null ? {} : await store(material.imageIndex, id);
    if (material.imageIndex !== null) used.add(material.imageIndex);
    materials.push({ id, kind: material.kind, title: material.title, body: material.body, ...image });
  }
  for (const index of result.images.keys()) {
    if (used.has(index)) continue;
    const id = deps.newId();
    const title = translate("creativeTable.turn.proposalOf", { value1: result.agentName });
    materials.push({ id, kind: "proposal", title, body: "", ...(await store(index, id)) });
  }
  await result.verifyBeforePublish?.();
  if (published.length) {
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
  const uploads: Uploads = { files: [], images: [], stored: false };
  try {
    reporter.update({ stage: "queued", draftText: "" });
    const result = await limitTurn(
      deps.runTurn(turn, {
        signal: controller.signal,
        previousError: stored?.retry_requested ? stored.error : null,
        onProgress: reporter.update,
        reportNow: reporter.reportNow,
      }),
      controller,
      limitMs,
    );
    deps.outcome(seat.agent_id, await publish(deps, turn, result, uploads));
  } catch (failure) {
    const text = turnFailureText(failure);
    if (!uploads.stored) {
      await deps.removePrototypes(uploads.files).catch(() => undefined);
      if (uploads.images.length) await deps.removeImages(uploads.images).catch(() => undefined);
    }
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
