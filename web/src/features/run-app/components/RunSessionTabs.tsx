import { useRef, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { RunSession } from "../model/runAppStore";
import { sessionName } from "./sessionName";

/** One tab per active session; arrows move with wrap-around, Home and End to the ends. */
export function RunSessionTabs({
  sessions,
  current,
  onOpen,
}: {
  sessions: RunSession[];
  current: string | null;
  onOpen: (cwd: string) => void;
}) {
  const t = useTranslate();
  const tabs = useRef<Array<HTMLButtonElement | null>>([]);
  const move = (event: KeyboardEvent, index: number) => {
    const last = sessions.length - 1;
    const next = {
      ArrowRight: index + 1,
      ArrowDown: index + 1,
      ArrowLeft: index - 1,
      ArrowUp: index - 1,
      Home: 0,
      End: last,
    }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    const target = next > last ? 0 : next < 0 ? last : next;
    tabs.current[target]?.focus();
    onOpen(sessions[target].cwd);
  };
  return (
    <div role="tablist" aria-label={t("workspace.runAppSessions")} className="flex gap-1 overflow-x-auto">
      {sessions.map((session, index) => {
        const selected = session.cwd === current;
        return (
          <button
            key={session.cwd}
            ref={(element) => {
              tabs.current[index] = element;
            }}
            type="button"
            role="tab"
            aria-selected={selected}
            tabIndex={selected ? 0 : -1}
            className={mergeClassNames(
              "rounded-md px-3 py-1 text-sm",
              selected ? "bg-accent font-medium" : "text-muted-foreground hover:bg-accent",
            )}
            onKeyDown={(event) => move(event, index)}
            onClick={() => onOpen(session.cwd)}
          >
            {sessionName(session, t)}
          </button>
        );
      })}
    </div>
  );
}
