import type { PickerAnswer, PickerRequest } from "./agentChoice";

type Picker = (request: PickerRequest) => Promise<PickerAnswer>;

// The dialog the application shell mounts registers itself here; without
// it a run cannot ask the user and fails with its own text instead.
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
