import { useEffect, useState } from "react";
import { Plus, Trash2 } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Input } from "@/ui/kit";
import { CHECKLIST_ITEM_LIMIT, CHECKLIST_LIMIT, newChecklistItem, type FormChecklistItem } from "../model/taskForm";

interface ReviewChecklistFieldProps {
  items: readonly FormChecklistItem[];
  onChange(items: FormChecklistItem[]): void;
  /** The field's message (a translation key), shown under it. */
  error?: string;
  collapsible?: boolean;
  disabled?: boolean;
}

/** The reviewers' checks: one required text per check, added and removed here. */
export function ReviewChecklistField({
  items,
  onChange,
  error,
  collapsible = false,
  disabled = false,
}: ReviewChecklistFieldProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(!collapsible);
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
