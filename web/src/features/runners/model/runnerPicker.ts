// The dialog that asks the user which model or which connected computer a
// piece of work goes to. The shell mounts it and registers it here, so that
// every feature that sends work to a computer (agent runs, merges) can ask
// through the same dialog; without it a caller decides on its own.
import type { AgentCatalog, ModelChoice } from "@/features/agents";

/** A computer that could do the work instead, as the runner list offers it. */
export type RunnerCandidate = { id: string; label: string; [field: string]: unknown };

export type PickReason = "provider-missing" | "unconfigured" | "no-runtime" | "pinned-offline" | "ready";

export type PickerRequest = {
  agent: { id: string; name: string; avatar: string | null; provider: string; model: string } | null;
  initial: ModelChoice | null;
  reason: PickReason | null;
  catalog: AgentCatalog;
  runners: RunnerCandidate[];
  provider: string | null;
};

export type PickerAnswer =
  { kind: "model"; model: ModelChoice; remember: boolean } | { kind: "runner"; runner: RunnerCandidate } | null;

type Picker = (request: PickerRequest) => Promise<PickerAnswer>;

let registered: Picker | null = null;

export function setRunnerPicker(picker: Picker | null): void {
  registered = picker;
}

export function hasRunnerPicker(): boolean {
  return registered !== null;
}

/** The user's answer, or null when no picker is mounted. */
export function pickRunnerOrModel(request: PickerRequest): Promise<PickerAnswer> {
  return registered ? registered(request) : Promise.resolve(null);
}

export function currentRunnerPicker(): Picker | null {
  return registered;
}
