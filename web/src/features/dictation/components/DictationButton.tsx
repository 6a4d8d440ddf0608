import { Mic, Square } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { useDictation, type DictationOptions } from "../model/useDictation";

/** The microphone of a text field; hidden where this window cannot dictate. */
export function DictationButton(props: DictationOptions) {
  const t = useTranslate();
  const dictation = useDictation(props);
  if (!dictation.isSupported) return null;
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
