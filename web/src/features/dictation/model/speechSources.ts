import { invokeDesktop, isDesktopApp, listenDesktop } from "@/platform/shell/desktop";

/** One running recognition: its results and errors come through the callbacks until stopped. */
export interface SpeechSession {
  stop(): void;
}

export interface SpeechCallbacks {
  onResult(text: string, isFinal: boolean): void;
  onError(key: string | null, text?: string): void;
  /** The recogniser stopped on its own while still wanted (the browser's does after a pause). */
  onEnded(): void;
  /** How loud the microphone is, from 0 to 1. */
  onLevel(level: number): void;
}

interface BrowserRecognition {
  lang: string;
  continuous: boolean;
  interimResults: boolean;
  onresult:
    | ((event: { resultIndex: number; results: ArrayLike<{ isFinal: boolean; 0: { transcript: string } }> }) => void)
    | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  onspeechstart: (() => void) | null;
  onspeechend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}

type RecognitionConstructor = new () => BrowserRecognition;

function browserRecognition(): RecognitionConstructor | null {
  const scope = window as unknown as {
    SpeechRecognition?: RecognitionConstructor;
    webkitSpeechRecognition?: RecognitionConstructor;
  };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition ?? null;
}

/**
 * Whether this window can dictate in `lang`: in the desktop application when
 * the shell's offline recogniser has a model for it, in a browser when it has
 * speech recognition.
 */
export async function dictationAvailable(lang: string): Promise<boolean> {
  if (!isDesktopApp()) return browserRecognition() !== null;
  try {
    return (await invokeDesktop<boolean>("dictation_available", { lang })) === true;
  } catch {
    return false;
  }
}

/** The locales the desktop application's recogniser has a model for ("en-US", ...); none in a browser. */
export async function dictationLocales(): Promise<string[]> {
  if (!isDesktopApp()) return [];
  try {
    const locales = await invokeDesktop<unknown>("dictation_languages");
    return Array.isArray(locales) ? locales.filter((locale): locale is string => typeof locale === "string") : [];
  } catch {
    return [];
  }
}

const BROWSER_ERRORS: Record<string, string | null> = {
  "no-speech": null,
  aborted: null,
  "not-allowed": "auth.dictationDenied",
  "service-not-allowed": "auth.dictationDenied",
  "audio-capture": "auth.dictationNoMic",
};

async function startDesktop(lang: string, callbacks: SpeechCallbacks): Promise<SpeechSession> {
  const unsubscribe = await Promise.all([
    listenDesktop<{ transcript?: string; isFinal?: boolean }>("dictation-result", ({ payload }) =>
      callbacks.onResult(String(payload?.transcript ?? ""), payload?.isFinal === true),
    ),
    listenDesktop<string>("dictation-error", ({ payload }) => callbacks.onError(null, String(payload ?? ""))),
    listenDesktop<number>("dictation-audio-level", ({ payload }) => callbacks.onLevel(Number(payload) || 0)),
  ]);
  const release = () => unsubscribe.forEach((stop) => stop());
  try {
    await invokeDesktop("start_dictation", { lang });
  } catch (failure) {
    release();
    throw failure;
  }
  return {
    stop: () => {
      release();
      void invokeDesktop("stop_dictation", {}).catch(() => undefined);
    },
  };
}

function startBrowser(lang: string, callbacks: SpeechCallbacks): SpeechSession {
  const Recognition = browserRecognition();
  if (!Recognition) throw new Error("unsupported");
  const recognition = new Recognition();
  recognition.lang = lang;
  recognition.continuous = true;
  recognition.interimResults = true;
  let wanted = true;
  recognition.onresult = (event) => {
    for (let index = event.resultIndex; index < event.results.length; index += 1) {
      const result = event.results[index];
      callbacks.onResult(result[0].transcript, result.isFinal);
    }
  };
  recognition.onerror = (event) => {
    const key = event.error in BROWSER_ERRORS ? BROWSER_ERRORS[event.error] : "auth.dictationFailed";
    if (key) {
      wanted = false;
      callbacks.onError(key);
    }
  };
  recognition.onend = () => {
    if (wanted) callbacks.onEnded();
  };
  recognition.onspeechstart = () => callbacks.onLevel(0.6);
  recognition.onspeechend = () => callbacks.onLevel(0);
  recognition.start();
  return {
    stop: () => {
      wanted = false;
      recognition.abort();
    },
  };
}

export function startSpeech(lang: string, callbacks: SpeechCallbacks): Promise<SpeechSession> {
  return isDesktopApp() ? startDesktop(lang, callbacks) : Promise.resolve(startBrowser(lang, callbacks));
}
