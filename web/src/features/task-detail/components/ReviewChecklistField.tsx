import { useEffect, useRef, useState } from "react";
import { Plus, Trash2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { isDesktopApp } from "@/platform/shell/desktop";
import { suggestReviewChecklist, withSuggestions } from "../api/suggestChecklist";
import { Button, Input } from "@/ui/kit";
import { CHECKLIST_ITEM_LIMIT, CHECKLIST_LIMIT, newChecklistItem, type FormChecklistItem } from "../model/taskForm";

interface ReviewChecklistFieldProps {
  items: readonly FormChecklistItem[];
  onChange(items: FormChecklistItem[]): void;
  /** The field's message (a translation key), shown under it. */
  error?: string;
  collapsible?: boolean;
  disabled?: boolean;
  /** The task the checks are for: in the desktop application an agent can suggest them. */
  suggestFor?: { name: string; description: string; creative?: boolean };
}

/** The reviewers' checks: one required text per check, added and removed here. */
export function ReviewChecklistField({
  items,
  onChange,
  error,
  collapsible = false,
  disabled = false,
  suggestFor,
}: ReviewChecklistFieldProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(!collapsible);
  const suggestion = useChecklistSuggestion(items, onChange, disabled, suggestFor);
  useEffect(() => {
    if (error) setOpen(true);
  }, [error]);
  // Changing what a check says makes it a new check: whoever ticked it has not seen this text.
  const edit = (id: string, text: string) =>
    onChange(items.map((item) => (item.id === id ? { ...item, text, checked: false } : item)));
  const body = (
    <div className="flex flex-col gap-2">
      <p className="text-xs text-muted-foreground">{t("taskDetail.checklistHint")}</p>
      {items.map((item, index) => (
        <div key={item.id} className="flex gap-1">
          <Input
            required
            aria-label={t("taskDetail.checkLabel", { number: index + 1 })}
            maxLength={CHECKLIST_ITEM_LIMIT}
            value={item.text}
            disabled={disabled}
            onChange={(event) => edit(item.id, event.target.value)}
          />
          <Button
            type="button"
            size="icon"
            variant="ghost"
            disabled={disabled}
            aria-label={t("taskDetail.removeCheck", { number: index + 1 })}
            onClick={() => onChange(items.filter((entry) => entry.id !== item.id))}
          >
            <Trash2 aria-hidden />
          </Button>
        </div>
      ))}
      <Button
        type="button"
        size="sm"
        variant="outline"
        className="self-start"
        disabled={disabled || items.length >= CHECKLIST_LIMIT}
        onClick={() => onChange([...items, newChecklistItem()])}
      >
        <Plus aria-hidden /> {t("taskDetail.addCheck")}
      </Button>
      {suggestFor && isDesktopApp() ? (
        <Button
          type="button"
          size="sm"
          variant="outline"
          className="self-start"
          disabled={disabled || suggestion.running || items.length >= CHECKLIST_LIMIT || !suggestFor.name.trim()}
          onClick={() => void suggestion.run()}
        >
          {suggestion.running ? t("taskDetail.suggesting") : t("taskDetail.suggestChecklist")}
        </Button>
      ) : null}
      {suggestion.failure ? (
        <p role="alert" className="text-xs text-destructive">
          {suggestion.failure}
        </p>
      ) : null}
      {error ? (
        <p role="alert" className="text-xs text-destructive">
          {t(error)}
        </p>
      ) : null}
    </div>
  );
  if (!collapsible)
    return (
      <fieldset className="flex flex-col gap-1.5">
        <legend className="text-sm font-medium">{t("taskDetail.checklistLegend")}</legend>
        {body}
      </fieldset>
    );
  return (
    <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)} className="rounded-md border p-2">
      <summary className="cursor-pointer text-sm font-medium">
        {t("taskDetail.checklistLegend")} · {t("taskDetail.checkCount", { count: items.length })}
      </summary>
      <div className="pt-2">{body}</div>
    </details>
  );
}

/** The agent's suggested checks, added to the list unless the task or the field changed meanwhile. */
function useChecklistSuggestion(
  items: readonly FormChecklistItem[],
  onChange: (items: FormChecklistItem[]) => void,
  disabled: boolean,
  task: { name: string; description: string; creative?: boolean } | undefined,
) {
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef({ items, task, disabled, onChange });
  latest.current = { items, task, disabled, onChange };
  const abort = useRef<AbortController | null>(null);
  useEffect(() => () => abort.current?.abort(), []);

  const run = async () => {
    if (!task || running) return;
    const asked = { name: task.name, description: task.description };
    const controller = new AbortController();
    abort.current = controller;
    setRunning(true);
    setFailure(null);
    try {
      const suggested = await suggestReviewChecklist(
        asked.name,
        asked.description,
        Boolean(task.creative),
        controller.signal,
      );
      const now = latest.current;
      const unchanged = now.task?.name === asked.name && now.task?.description === asked.description;
      if (unchanged && !now.disabled) now.onChange(withSuggestions(now.items, suggested));
    } catch (caught) {
      if (!controller.signal.aborted)
        setFailure((caught instanceof Error && caught.message.trim()) || translate("taskDetail.suggestFailed"));
    } finally {
      setRunning(false);
    }
  };
  return { running, failure, run };
}
