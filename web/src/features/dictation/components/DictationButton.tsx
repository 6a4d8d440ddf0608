import { Mic, Square } from "lucide-react";
import { useLocale, useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit";
import { barHeight, useLevelRow } from "../model/levelMeter";
import { useDictation, type DictationOptions } from "../model/useDictation";

/** The locales' languages in the UI's language ("English (United States)"). */
function languageNames(locales: string[], uiLocale: string): string {
  try {
    const names = new Intl.DisplayNames([uiLocale], { type: "language" });
    return locales.map((locale) => names.of(locale) ?? locale).join(", ");
  } catch {
    return locales.join(", ");
  }
}

/**
 * The microphone of a text field. Where this window cannot dictate it stays
 * in place, disabled, and its tooltip says why.
 */
export function DictationButton(props: DictationOptions) {
  const t = useTranslate();
  const { locale } = useLocale();
  const dictation = useDictation(props);
  const levels = useLevelRow(dictation.audioLevel, dictation.isListening);
  if (dictation.isSupported === null) return null;
  if (!dictation.isSupported) {
    const reason = !isDesktopApp()
      ? t("auth.dictationUnsupported")
      : dictation.locales.length > 0
        ? t("auth.dictationOtherLanguages", { languages: languageNames(dictation.locales, locale) })
        : t("auth.dictationNoEngine");
    return (
      <span title={reason} className="inline-flex">
        <Button
          type="button"
          size="icon"
          variant="outline"
          aria-label={t("auth.dictationStart")}
          title={reason}
          disabled
        >
          <Mic aria-hidden />
        </Button>
      </span>
    );
  }
  const label = t(dictation.isListening ? "auth.dictationStop" : "auth.dictationStart");
  return (
    <span className="inline-flex items-center gap-2">
      <Button
        type="button"
        size="icon"
        variant="outline"
        aria-label={label}
        title={dictation.isListening ? t("auth.dictationListening") : label}
        disabled={props.disabled && !dictation.isListening}
        onClick={dictation.toggle}
      >
        {dictation.isListening ? <Square aria-hidden /> : <Mic aria-hidden />}
      </Button>
      {dictation.isListening ? (
        <span role="status" className="inline-flex h-4 items-end gap-px" data-dictation-meter="">
          <span className="sr-only">{t("auth.dictationListening")}</span>
          {levels.map((value, index) => (
            <span
              key={index}
              aria-hidden
              className="w-0.5 rounded-full bg-primary"
              style={{ height: `${Math.round(barHeight(value) * 100)}%` }}
            />
          ))}
        </span>
      ) : null}
      {dictation.error ? (
        <span role="alert" className="text-xs text-destructive">
          {dictation.error}
        </span>
      ) : null}
    </span>
  );
}
