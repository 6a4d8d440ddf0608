import { translate } from "@/platform/i18n/translator";

export type ConfirmAnswer = "confirm" | "cancel" | "dismiss";

export type MergeEndpoint = {
  tasks: Array<{ id: string; label: string; title: string }>;
  branch: string;
};

export type ConfirmOptions = {
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  /** Adds a third choice, answered "dismiss". */
  dismissLabel?: string;
  /** The confirm button is drawn destructive unless this is false. */
  destructive?: boolean;
  merge?: { source: MergeEndpoint; target: MergeEndpoint };
};

export type ConfirmRequest = {
  id: number;
  message: string;
  options: ConfirmOptions;
  resolve: (answer: ConfirmAnswer) => void;
};

type Enqueue = (request: ConfirmRequest) => void;

let mountedHost: Enqueue | null = null;
let lastRequestId = 0;

/** Called by the mounted host; answers the function that releases the slot. */
export function registerConfirmHost(enqueue: Enqueue): () => void {
  mountedHost = enqueue;
  return () => {
    if (mountedHost === enqueue) mountedHost = null;
  };
}

/** The answer a request gets when it is closed without a choice. */
export function closedAnswer(options: ConfirmOptions): ConfirmAnswer {
  return options.dismissLabel ? "dismiss" : "cancel";
}

export function askChoice(message: string, options: ConfirmOptions = {}): Promise<ConfirmAnswer> {
  const enqueue = mountedHost;
  if (!enqueue) return Promise.reject(new Error(translate("errors.confirmUnavailable")));
  return new Promise((resolve) => enqueue({ id: ++lastRequestId, message, options, resolve }));
}

export async function askConfirmation(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return (await askChoice(message, options)) === "confirm";
}
