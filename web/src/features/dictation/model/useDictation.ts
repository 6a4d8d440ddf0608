import { useEffect, useRef, useState } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { DICTATION_LOCALES, joinDictated } from "./joinText";
import { dictationAvailable, dictationLocales, startSpeech, type SpeechSession } from "./speechSources";

export interface DictationOptions {
  value: string;
  onChange(value: string): void;
  disabled?: boolean;
  /** Told when listening starts and ends, for a field that says so in its placeholder. */
  onListeningChange?(listening: boolean): void;
}

/**
 * Speech into a text field: partial results show after the text as it was
 * when dictation started, each final one is added to it for good.
 */
export function useDictation({ value, onChange, disabled = false, onListeningChange }: DictationOptions) {
  const { locale } = useLocale();
  // Null until this window has said whether it can dictate.
  const [isSupported, setSupported] = useState<boolean | null>(null);
  const [isListening, setListening] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [audioLevel, setAudioLevel] = useState(0);
  // The locales this computer's recogniser has a model for, for the tooltip of a language without one.
  const [locales, setLocales] = useState<string[]>([]);
  const lang = DICTATION_LOCALES[locale] ?? "it-IT";
  const session = useRef<SpeechSession | null>(null);
  const base = useRef("");
  const latest = useRef({ value, onChange, onListeningChange });
  latest.current = { value, onChange, onListeningChange };

  useEffect(() => {
    let live = true;
    void dictationAvailable(lang).then((available) => live && setSupported(available));
    void dictationLocales().then((found) => live && setLocales(found));
    return () => {
      live = false;
    };
  }, [lang]);

  const stop = () => {
    session.current?.stop();
    session.current = null;
    setListening(false);
    setAudioLevel(0);
  };
  useEffect(() => {
    if (disabled) stop();
  }, [disabled]);
  useEffect(() => latest.current.onListeningChange?.(isListening), [isListening]);
  useEffect(() => stop, []);

  const start = async () => {
    if (disabled || session.current) return;
    setError(null);
    base.current = latest.current.value;
    const end = (text: string) => {
      stop();
      setError(text);
    };
    try {
      const started = await startSpeech(lang, {
        onResult: (text, isFinal) => {
          const joined = joinDictated(base.current, text.trim());
          if (isFinal) base.current = joined;
          latest.current.onChange(joined);
        },
        onError: (key, text) => end(key ? translate(key) : text || translate("auth.dictationFailed")),
        onLevel: (level) => setAudioLevel(Math.min(1, Math.max(0, level))),
        onEnded: () => {
          // The browser's recogniser rests after a pause: listening goes on from the current text.
          base.current = latest.current.value;
          session.current = null;
          void start();
        },
      });
      session.current = started;
      setListening(true);
    } catch {
      end(translate("auth.dictationStartFailed"));
    }
  };

  return {
    isSupported,
    isListening,
    error,
    audioLevel,
    locales,
    toggle: () => (isListening ? stop() : void start()),
  };
}
