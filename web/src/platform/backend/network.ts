/** False only when the browser says it is offline. */
export function isOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

const NETWORK_FAILURE_TEXTS = [
  "failed to fetch",
  "load failed",
  "networkerror",
  "network request failed",
  "the internet connection appears to be offline",
];

/** True when the failure is the transport's, not the backend's answer. */
export function isNetworkError(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  const message = messageOf(error).toLowerCase();
  return NETWORK_FAILURE_TEXTS.some((text) => message.includes(text));
}

/** Whether a caller should keep its work and try again later. */
export function isRetryableError(error: unknown): boolean {
  return !isOnline() || isNetworkError(error);
}

/**
 * The promise's value, or undefined once `milliseconds` pass first. A
 * rejection before then rejects; one after then is ignored.
 */
export function settleWithin<T>(promise: PromiseLike<T>, milliseconds: number): Promise<T | undefined> {
  return new Promise<T | undefined>((resolve, reject) => {
    const timer = setTimeout(() => resolve(undefined), milliseconds);
    Promise.resolve(promise).then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clearTimeout(timer);
        reject(failure);
      },
    );
  });
}

/** The message of an Error, a {message} record or a string; else "". */
export function messageOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && "message" in error) {
    const { message } = error as { message: unknown };
    if (typeof message === "string") return message;
  }
  return "";
}
