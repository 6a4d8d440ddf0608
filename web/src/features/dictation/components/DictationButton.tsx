import { Mic, Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit";
import { useDictation, type DictationOptions } from "../model/useDictation";

/**
 * The microphone of a text field. Where this window cannot dictate it stays
 * in place, disabled, and its tooltip says why.
 */
export function DictationButton(props: DictationOptions) {
  const t = useTranslate();
  const dictation = useDictation(props);
  if (dictation.isSupported === null) return null;
  if (!dictation.isSupported) {
    const reason = t(isDesktopApp() ? "auth.dictationNoEngine" : "auth.dictationUnsupported");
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
        <span role="status" className="text-xs text-muted-foreground">
          {t("auth.dictationListening")}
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
