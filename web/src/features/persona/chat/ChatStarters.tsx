// The chat's ways in: the welcome starters of an empty chat, the list of
// suggestions over the composer, and the card of a task being described.
import { useTranslate } from "@/platform/i18n/locale";
import { WELCOME_STARTERS, type Suggestion, type SuggestionId } from "./suggestions";

export function WelcomeStarters({ disabled, onChoose }: { disabled: boolean; onChoose(id: SuggestionId): void }) {
  const t = useTranslate();
  return (
    <div className="space-y-2 text-sm text-foreground">
      <p className="text-muted-foreground">{t("tobbin.hello")}</p>
      <p>
        <strong>{t("tobbin.welcomeTitle")}</strong> {t("tobbin.welcomeSubtitle")}
      </p>
      <p>
        {t("tobbin.welcomeBody")} {t("tobbin.welcomeBodyEnd")}
      </p>
      <ul className="grid gap-1">
        {WELCOME_STARTERS.map((starter) => (
          <li key={starter.suggestion}>
            <button
              type="button"
              className="w-full rounded-md border px-2 py-1 text-left hover:bg-accent disabled:opacity-50"
              disabled={disabled}
              onClick={() => onChoose(starter.suggestion)}
            >
              <span className="block font-medium">{t(starter.title)}</span>
              <span className="block text-xs text-muted-foreground">{t(starter.detail)}</span>
            </button>
          </li>
        ))}
      </ul>
      <p className="text-xs text-muted-foreground">{t("tobbin.welcomeHint")}</p>
    </div>
  );
}

export function SuggestionList({
  suggestions,
  onChoose,
  onClose,
}: {
  suggestions: Suggestion[];
  onChoose(suggestion: Suggestion): void;
  onClose(): void;
}) {
  const t = useTranslate();
  return (
    <div className="absolute inset-0 z-10 flex flex-col justify-end">
      <button
        type="button"
        aria-label={t("tobbin.closeSuggestions")}
        className="absolute inset-0 bg-background/60"
        onClick={onClose}
      />
      <ul role="listbox" className="relative m-2 space-y-1 rounded-md border bg-background p-1 shadow">
        {suggestions.map((suggestion) => (
          <li key={suggestion.id}>
            <button
              type="button"
              role="option"
              aria-selected={false}
              className="w-full rounded px-2 py-1 text-left text-sm hover:bg-accent"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onChoose(suggestion)}
            >
              {suggestion.label}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function NewTaskCard({ projectName, onCancel }: { projectName: string | null; onCancel(): void }) {
  const t = useTranslate();
  return (
    <section className="mr-8 space-y-1 rounded-lg border bg-background px-3 py-2 text-sm">
      <div className="flex items-start gap-2">
        <strong className="flex-1">{t("tobbin.newTaskTitle")}</strong>
        <button type="button" aria-label={t("tobbin.cancelNewTask")} className="px-1" onClick={onCancel}>
          ×
        </button>
      </div>
      <p>{t("tobbin.newTaskHint")}</p>
      <p className="text-muted-foreground">
        {projectName ? t("tobbin.newTaskFor", { project: projectName }) : t("tobbin.newTaskWhere")}
      </p>
    </section>
  );
}
