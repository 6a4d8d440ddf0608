import { useEffect, useRef } from "react";
import { isHttpUrl } from "@/features/desktop-menus";
import { useTranslate } from "@/platform/i18n/locale";
import { openExternalUrl } from "@/platform/shell/desktopCommands";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { RunLogEntry } from "../api";
import { cleanRunLogText, splitRunLogLinks } from "../model/runLog";

const STREAM_COLOURS: Record<RunLogEntry["stream"], { dot: string; text: string }> = {
  stderr: { dot: "bg-red-500", text: "text-red-600 dark:text-red-400" },
  system: { dot: "bg-blue-500", text: "text-blue-700 dark:text-blue-300" },
  stdout: { dot: "bg-muted-foreground/50", text: "text-foreground" },
};

function timeOf(stamp: string): string {
  const date = new Date(stamp);
  return Number.isNaN(date.getTime())
    ? ""
    : date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

function LineText({ text }: { text: string }) {
  return splitRunLogLinks(text).map((part, index) =>
    part.url && isHttpUrl(part.url) ? (
      <a
        key={index}
        href={part.url}
        target="_blank"
        rel="noreferrer"
        className="underline underline-offset-2"
        onClick={(event) => {
          event.preventDefault();
          openExternalUrl(part.url!).catch((failure: unknown) =>
            console.error("Apertura del link non riuscita:", failure),
          );
        }}
      >
        {part.text}
      </a>
    ) : (
      <span key={index}>{part.text}</span>
    ),
  );
}

/** The run's output, one cleaned line per chunk, kept scrolled to its end. */
export function RunLog({ logs }: { logs: RunLogEntry[] }) {
  const t = useTranslate();
  const end = useRef<HTMLDivElement>(null);
  const lines = logs
    .map((entry) => ({ ...entry, text: cleanRunLogText(entry.text) }))
    .filter((entry) => entry.text !== "");
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [logs.length]);
  return (
    <section aria-label={t("workspace.runAppLogs")} className="flex min-h-0 flex-col gap-1">
      <h3 className="text-xs font-medium uppercase text-muted-foreground">{t("workspace.runAppLogs")}</h3>
      <div role="log" className="max-h-[50dvh] min-h-40 overflow-y-auto rounded-lg bg-muted/40 p-2 font-mono text-xs">
        {lines.length === 0 ? (
          <p className="text-muted-foreground">{t("workspace.runAppWaiting")}</p>
        ) : (
          lines.map((line, index) => (
            <div key={index} className="flex items-start gap-2" data-stream={line.stream}>
              <span className="w-16 shrink-0 text-muted-foreground">{timeOf(line.t)}</span>
              <span
                className={mergeClassNames("mt-1.5 size-1.5 shrink-0 rounded-full", STREAM_COLOURS[line.stream].dot)}
              />
              <span className={mergeClassNames("whitespace-pre-wrap break-all", STREAM_COLOURS[line.stream].text)}>
                <LineText text={line.text} />
              </span>
            </div>
          ))
        )}
        <div ref={end} />
      </div>
    </section>
  );
}
