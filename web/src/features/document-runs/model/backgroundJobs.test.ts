import { afterEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ toastNotification: vi.fn() }));
vi.mock("@/features/notifications", () => toasts);

import { backgroundJob, cancelBackgroundJob, startBackgroundJob } from "./backgroundJobs";

afterEach(() => toasts.toastNotification.mockClear());

describe("background jobs", () => {
  it("join the running job of a key and keep its activities, one per label and one per summary", async () => {
    let finish: (value: string) => void = () => undefined;
    const run = vi.fn(async (progress: (label: string, summary?: { summaryId: string; summary: string }) => void) => {
      progress("Lettura");
      progress("Lettura");
      progress("Sintesi", { summaryId: "s1", summary: "prima" });
      progress("Sintesi", { summaryId: "s1", summary: "seconda" });
      progress("Lettura");
      return new Promise<string>((resolve) => (finish = resolve));
    });
    const first = startBackgroundJob("plan:a:p", { title: "Piano", run });
    const second = startBackgroundJob("plan:a:p", { title: "Piano", run });
    expect(run).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(backgroundJob("plan:a:p")?.activities).toHaveLength(3));
    expect(backgroundJob("plan:a:p")?.activities.map((item) => [item.label, item.summary])).toEqual([
      ["Lettura", undefined],
      ["Sintesi", "seconda"],
      ["Lettura", undefined],
    ]);
    finish("fatto");
    expect(await first).toBe("fatto");
    expect(await second).toBe("fatto");
    expect(backgroundJob("plan:a:p")?.status).toBe("completed");
    expect(toasts.toastNotification).toHaveBeenCalledWith({
      title: "Piano",
      body: "Elaborazione completata.",
      href: undefined,
    });
  });

  it("notify a failure with its text, but not a cancellation", async () => {
    const failed = await startBackgroundJob("analysis:a:p", {
      title: "Analisi",
      href: "/projects/p/analysis",
      run: async () => {
        throw new Error("Il modello non risponde.");
      },
    });
    expect(failed).toBeNull();
    expect(backgroundJob("analysis:a:p")).toMatchObject({ status: "failed", error: "Il modello non risponde." });
    expect(toasts.toastNotification).toHaveBeenCalledWith({
      title: "Analisi",
      body: "Il modello non risponde.",
      href: "/projects/p/analysis",
    });
    toasts.toastNotification.mockClear();

    const running = startBackgroundJob("analysis:a:q", {
      title: "Analisi",
      run: (_progress, signal) =>
        new Promise((_resolve, reject) => signal.addEventListener("abort", () => reject(signal.reason))),
    });
    await cancelBackgroundJob("analysis:a:q");
    expect(await running).toBeNull();
    expect(backgroundJob("analysis:a:q")).toBeNull();
    expect(toasts.toastNotification).not.toHaveBeenCalled();
  });
});
