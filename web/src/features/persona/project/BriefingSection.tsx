// "Resoconto del progetto": the persona's latest briefing above the project
// assistant's conversation. It starts open for a briefing the user has not
// seen yet, and marks it seen once its content is on screen.
import { formatDistanceToNow } from "date-fns";
import { useEffect, useRef, useState } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { getDateLocale } from "@/platform/i18n/translator";
import { readPersistedSetting, writePersistedSetting } from "@/platform/store/persistedSetting";
import { PersonaMarkdown } from "../chat/PersonaMarkdown";
import { Sources } from "../chat/Transcript";
import { briefingSeen, briefingSeenScope, type BriefingScope, type BriefingState } from "./briefing";

type Props = { scope: BriefingScope; state: BriefingState; onNavigate(path: string): void };

/** Keyed by the project and the briefing's time, so a newer briefing starts the section over. */
export function BriefingSection(props: Props) {
  return <Section key={`${props.scope.projectId}:${props.state.briefing?.generatedAt ?? ""}`} {...props} />;
}

function useMarkSeenWhenShown(seenScope: string, generatedAt: string | null, open: boolean) {
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = content.current;
    if (!open || !generatedAt || !element) return;
    const mark = () => {
      if (document.visibilityState !== "visible") return false;
      if (readPersistedSetting(briefingSeen, seenScope) !== generatedAt)
        void writePersistedSetting(briefingSeen, generatedAt, seenScope)?.catch(() => undefined);
      return true;
    };
    if (typeof IntersectionObserver === "undefined") {
      mark();
      return;
    }
    let onScreen = false;
    const observer = new IntersectionObserver((entries) => {
      onScreen = entries.some((entry) => entry.isIntersecting);
      if (onScreen && mark()) observer.disconnect();
    });
    const onVisible = () => {
      if (onScreen && mark()) observer.disconnect();
    };
    observer.observe(element);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      observer.disconnect();
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [seenScope, generatedAt, open]);
  return content;
}

function Section({ scope, state, onNavigate }: Props) {
  const { t, locale } = useLocale();
  const { briefing, updating, error } = state;
  const seenScope = briefingSeenScope(scope);
  const [open, setOpen] = useState(
    () => !!briefing && readPersistedSetting(briefingSeen, seenScope) !== briefing.generatedAt,
  );
  const content = useMarkSeenWhenShown(seenScope, briefing?.generatedAt ?? null, open);
  const badge = error ? t("projectOverview.briefingCheck") : updating ? t("projectOverview.briefingUpdating") : null;
  return (
    <details
      open={open}
      onToggle={(event) => setOpen(event.currentTarget.open)}
      className="rounded-lg border bg-muted/40 p-2 text-sm"
      data-testid="project-briefing"
    >
      <summary className="flex cursor-pointer items-center gap-2 font-medium">
        <span className="flex-1">{t("projectOverview.briefingTitle")}</span>
        {badge ? <span className="text-xs text-muted-foreground">{badge}</span> : null}
      </summary>
      <div ref={content} className="mt-2 space-y-1">
        {briefing ? (
          <>
            <PersonaMarkdown text={briefing.content} citations={briefing.citations} onNavigate={onNavigate} />
            <Sources citations={briefing.citations} onNavigate={onNavigate} />
            <p className="text-xs text-muted-foreground">
              {formatDistanceToNow(new Date(briefing.generatedAt), { addSuffix: true, locale: getDateLocale(locale) })}
            </p>
            {updating ? (
              <p className="text-xs text-muted-foreground">{t("projectOverview.briefingRefreshing")}</p>
            ) : null}
          </>
        ) : updating ? (
          <p className="text-muted-foreground">{t("projectOverview.briefingFirst")}</p>
        ) : null}
        {error ? (
          <p role="alert" className="text-destructive">
            {error}
          </p>
        ) : null}
      </div>
    </details>
  );
}
