// Long agent work that outlives the page that started it: one job per key
// (for example "plan:<account>:<project>"), its activities, its outcome and
// a notification when it ends. Jobs live in memory until the page reloads.
import { useSyncExternalStore } from "react";
import { toastNotification } from "@/features/notifications";
import { translate } from "@/platform/i18n/translator";

export type JobStatus = "running" | "completed" | "failed";

export interface JobActivity {
  id: number;
  label: string;
  at: number;
  summaryId?: string;
  summary?: string;
}

export interface BackgroundJob {
  status: JobStatus;
  activities: JobActivity[];
  error: string | null;
  startedAt: number;
  result: unknown;
}

export type JobProgressReport = (label: string, summary?: { summaryId: string; summary: string }) => void;

export interface JobSpec<T> {
  title: string;
  href?: string;
  completionMessage?: (result: T) => string;
  run: (progress: JobProgressReport, signal: AbortSignal) => Promise<T>;
}

const MAX_ACTIVITIES = 100;

interface Entry {
  job: BackgroundJob;
  controller: AbortController;
  promise: Promise<unknown>;
}

const entries = new Map<string, Entry>();
const listeners = new Set<() => void>();
let nextActivity = 1;

function changed(key: string, job: BackgroundJob): void {
  const entry = entries.get(key);
  if (entry) entry.job = job;
  for (const listener of listeners) listener();
}

function withActivity(job: BackgroundJob, label: string, summary?: { summaryId: string; summary: string }) {
  const activities = [...job.activities];
  const last = activities[activities.length - 1];
  if (summary) {
    const at = activities.findIndex((item) => item.summaryId === summary.summaryId);
    if (at >= 0) activities[at] = { ...activities[at], summary: summary.summary };
    else activities.push({ id: nextActivity++, label, at: Date.now(), ...summary });
  } else if (!last || last.label !== label || last.summary !== undefined) {
    activities.push({ id: nextActivity++, label, at: Date.now() });
  } else {
    return job;
  }
  return { ...job, activities: activities.slice(-MAX_ACTIVITIES) };
}

function errorText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : "";
  return text.trim() || translate("documentRuns.jobFailed");
}

/** Starts the job of the key, or joins the one already running; resolves with its result, or null when it failed. */
export function startBackgroundJob<T>(key: string, spec: JobSpec<T>): Promise<T | null> {
  const running = entries.get(key);
  if (running?.job.status === "running") return running.promise as Promise<T | null>;
  const controller = new AbortController();
  const start: BackgroundJob = { status: "running", activities: [], error: null, startedAt: Date.now(), result: null };
  const entry: Entry = { job: start, controller, promise: Promise.resolve(null) };
  entries.set(key, entry);
  changed(key, start);
  const current = () => (entries.get(key) === entry ? entry.job : null);
  const progress: JobProgressReport = (label, summary) => {
    const job = current();
    if (job?.status === "running") changed(key, withActivity(job, label, summary));
  };
  entry.promise = (async () => {
    try {
      const result = await spec.run(progress, controller.signal);
      const message = spec.completionMessage?.(result) ?? translate("documentRuns.jobCompleted");
      const job = current();
      if (job) changed(key, { ...withActivity(job, message), status: "completed", result });
      toastNotification({ title: spec.title, body: message, href: spec.href });
      return result;
    } catch (failure) {
      const error = errorText(failure);
      const job = current();
      if (job) changed(key, { ...job, status: "failed", error });
      if (!controller.signal.aborted) toastNotification({ title: spec.title, body: error, href: spec.href });
      return null;
    }
  })();
  return entry.promise as Promise<T | null>;
}

/** The job of the key, or null. */
export function backgroundJob(key: string): BackgroundJob | null {
  return entries.get(key)?.job ?? null;
}

/** Stops the job of the key (its run sees an aborted signal), waits for it, and forgets it. */
export async function cancelBackgroundJob(key: string): Promise<void> {
  const entry = entries.get(key);
  if (!entry) return;
  entry.controller.abort(new DOMException(translate("documentRuns.cancelled"), "AbortError"));
  await entry.promise;
  if (entries.get(key) === entry) {
    entries.delete(key);
    for (const listener of listeners) listener();
  }
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The job of the key, re-rendered on every change. */
export function useBackgroundJob(key: string | null): BackgroundJob | null {
  return useSyncExternalStore(
    subscribe,
    () => (key ? backgroundJob(key) : null),
    () => null,
  );
}
