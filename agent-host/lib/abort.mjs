// Small helpers for work that an AbortSignal can stop.

export class AbortedError extends Error {
  constructor(reason) {
    super(typeof reason === 'string' && reason ? reason : 'Esecuzione interrotta.');
    this.name = 'AbortedError';
  }
}

export function throwIfAborted(signal) {
  if (signal.aborted) throw new AbortedError(signal.reason);
}

// Resolves with the promise's value, or rejects as soon as the signal aborts.
export function abortable(promise, signal) {
  throwIfAborted(signal);
  return new Promise((resolve, reject) => {
    const onAbort = () => reject(new AbortedError(signal.reason));
    signal.addEventListener('abort', onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}

export function sleep(ms, signal) {
  let timer;
  const waited = new Promise((resolve) => {
    timer = setTimeout(resolve, ms);
  });
  return abortable(waited, signal).finally(() => clearTimeout(timer));
}
