import { backendClient, dataOrThrow } from "@/platform/backend";
import { emitPrereviewStarted } from "../events";
import { draftReviewKey, PrereviewBuffer, type DraftReviewKeyParts } from "../model/prereviewBuffer";

/** A stored AI review, as the approval panel reads it. */
export type StoredReview = Record<string, unknown>;

/** Where a running review streams to. */
export interface PrereviewSink {
  appendText(delta: string): void;
  appendActivity(label: string): void;
}

/** What the task editor registered for a draft: a finished review, or a review to run once the task exists. */
export type DraftReviewRegistration =
  | { kind: "finished"; review: StoredReview }
  | { kind: "run"; run(taskId: string, sink: PrereviewSink): Promise<StoredReview> };

const registrations = new Map<string, DraftReviewRegistration>();

/**
 * Registers the review of a draft; a second registration for the same draft
 * replaces the first. The returned clean-up removes it only while it is
 * still the registered one.
 */
export function registerDraftReview(parts: DraftReviewKeyParts, registration: DraftReviewRegistration): () => void {
  const key = draftReviewKey(parts);
  registrations.set(key, registration);
  return () => {
    if (registrations.get(key) === registration) registrations.delete(key);
  };
}

/** Hands out, once, the review registered for the draft a task was created from. */
export function takeDraftReview(parts: DraftReviewKeyParts): DraftReviewRegistration | undefined {
  const key = draftReviewKey(parts);
  const registration = registrations.get(key);
  registrations.delete(key);
  return registration;
}

export type PrereviewFields =
  | { status: "running"; messages?: string }
  | { status: "completed"; messages?: string; review: StoredReview }
  | { status: "failed"; messages: string; error: string };

/** The writes of one task's pre-review row. */
export interface PrereviewStore {
  insert(taskId: string, fields: PrereviewFields): Promise<void>;
  update(taskId: string, fields: Partial<PrereviewFields> & { messages?: string }): Promise<void>;
}

export const backendPrereviewStore: PrereviewStore = {
  async insert(taskId, fields) {
    dataOrThrow(await backendClient.from("task_prereviews").insert({ task_id: taskId, ...fields }));
  },
  async update(taskId, fields) {
    dataOrThrow(await backendClient.from("task_prereviews").update(fields).eq("task_id", taskId));
  },
};

export const MESSAGES_WRITE_INTERVAL_MS = 1000;

/**
 * Writes a running review's row. Every write waits for the one before it,
 * so the row never goes back to older text; a failed write does not stop
 * the next one, which carries the whole buffer again. The streamed text is
 * written at most once a second; the final write carries it in full.
 */
export class PrereviewWriter {
  private readonly buffer = new PrereviewBuffer();
  private chain: Promise<void> = Promise.resolve();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastMessagesWrite = Number.NEGATIVE_INFINITY;
  private closed = false;

  constructor(
    private readonly taskId: string,
    private readonly store: PrereviewStore,
  ) {}

  readonly sink: PrereviewSink = {
    appendText: (delta) => this.take(() => this.buffer.appendText(delta)),
    appendActivity: (label) => this.take(() => this.buffer.appendActivity(label)),
  };

  complete(review: StoredReview): Promise<void> {
    return this.close({ status: "completed", messages: this.buffer.messages, review });
  }

  fail(error: string): Promise<void> {
    return this.close({ status: "failed", messages: this.buffer.messages, error });
  }

  private take(append: () => void): void {
    if (this.closed) return;
    append();
    if (this.timer !== null) return;
    const wait = Math.max(0, this.lastMessagesWrite + MESSAGES_WRITE_INTERVAL_MS - Date.now());
    this.timer = setTimeout(() => {
      this.timer = null;
      this.lastMessagesWrite = Date.now();
      void this.enqueue(() => this.store.update(this.taskId, { messages: this.buffer.messages })).catch(() => {});
    }, wait);
  }

  private close(fields: PrereviewFields): Promise<void> {
    this.closed = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    return this.enqueue(() => this.store.update(this.taskId, fields));
  }

  private enqueue(write: () => Promise<void>): Promise<void> {
    const done = this.chain.then(write);
    this.chain = done.catch(() => {});
    return done;
  }
}

/**
 * Records the pre-review of a task just created from a registered draft: a
 * finished review is stored as it is; otherwise a running row is inserted,
 * the start is announced and the review runs on in the background. Resolves
 * once the row exists; the returned `settled` ends with the review.
 */
export async function startPrereview(
  task: { id: string; project_id: string; name: string },
  registration: DraftReviewRegistration,
  store: PrereviewStore = backendPrereviewStore,
): Promise<{ settled: Promise<void> }> {
  if (registration.kind === "finished") {
    await store.insert(task.id, { status: "completed", review: registration.review });
    return { settled: Promise.resolve() };
  }
  await store.insert(task.id, { status: "running" });
  emitPrereviewStarted(task);
  const writer = new PrereviewWriter(task.id, store);
  const settled = registration.run(task.id, writer.sink).then(
    (review) => writer.complete(review),
    (failure: unknown) => writer.fail(failure instanceof Error ? failure.message : String(failure)),
  );
  return { settled };
}
