import { Star } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { usePersistedSetting } from "@/platform/store/persistedSetting";
import { mergeClassNames } from "@/ui/mergeClassNames";
import type { RunCommand } from "../api";
import { RUN_FAVORITES_SETTING, toggledFavorite } from "../model/favorites";

type RowProps = {
  command: RunCommand;
  suggested: boolean;
  favorite: boolean;
  canStar: boolean;
  onChoose: () => void;
  onStar: () => void;
  autoFocus: boolean;
};

function CommandRow({ command, suggested, favorite, canStar, onChoose, onStar, autoFocus }: RowProps) {
  const t = useTranslate();
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (autoFocus) button.current?.focus();
  }, [autoFocus]);
  const starLabel = t(favorite ? "workspace.runAppRemoveFavorite" : "workspace.runAppAddFavorite", {
    command: command.display,
  });
  return (
    <li className="flex items-center gap-2 rounded-lg border border-border">
      <button
        ref={button}
        type="button"
        className="flex flex-1 items-center gap-2 px-3 py-2 text-left font-mono text-sm hover:bg-accent"
        onClick={onChoose}
      >
        {command.display}
        {suggested ? (
          <span className="rounded-full bg-primary/10 px-2 py-0.5 font-sans text-xs text-primary">
            {t("workspace.runAppSuggested")}
          </span>
        ) : null}
      </button>
      <button
        type="button"
        aria-label={starLabel}
        title={starLabel}
        aria-pressed={favorite}
        disabled={!canStar}
        className="p-2 text-muted-foreground hover:text-foreground disabled:opacity-50"
        onClick={onStar}
      >
        <Star className={mergeClassNames("size-4", favorite && "fill-current text-amber-500")} aria-hidden />
      </button>
    </li>
  );
}

/** The detected commands, favourites first; choosing one starts the run. */
export function RunCommandPicker({
  cwd,
  commands,
  userId,
  onChoose,
}: {
  cwd: string;
  commands: RunCommand[];
  userId: string | null;
  onChoose: (command: string) => void;
}) {
  const t = useTranslate();
  const [favorites, setFavorites] = usePersistedSetting(RUN_FAVORITES_SETTING, userId);
  const [othersOpen, setOthersOpen] = useState(false);
  const starred = new Set(cwd ? (favorites[cwd] ?? []) : []);
  const hasFavorites = commands.some((command) => starred.has(command.display));
  const listed = hasFavorites ? commands.filter((command) => starred.has(command.display)) : commands;
  const others = hasFavorites ? commands.filter((command) => !starred.has(command.display)) : [];
  const row = (command: RunCommand, index: number) => (
    <CommandRow
      key={command.display}
      command={command}
      suggested={command.display === commands[0]?.display}
      favorite={starred.has(command.display)}
      canStar={cwd !== ""}
      autoFocus={index === 0}
      onChoose={() => onChoose(command.display)}
      onStar={() => setFavorites(toggledFavorite(favorites, cwd, command.display))}
    />
  );
  return (
    <section className="flex flex-col gap-2" aria-label={t("workspace.runAppChooseCommand")}>
      <h3 className="font-medium">{t("workspace.runAppChooseCommand")}</h3>
      <p className="text-sm text-muted-foreground">{t("workspace.runAppChooseHint")}</p>
      <ul className="flex flex-col gap-1">{listed.map(row)}</ul>
      {others.length > 0 ? (
        <div>
          <button
            type="button"
            aria-expanded={othersOpen}
            className="text-sm text-muted-foreground hover:text-foreground"
            onClick={() => setOthersOpen((open) => !open)}
          >
            {t("workspace.runAppOtherScripts")} ({others.length})
          </button>
          {othersOpen ? (
            <ul className="mt-1 flex flex-col gap-1">{others.map((command) => row(command, -1))}</ul>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}
