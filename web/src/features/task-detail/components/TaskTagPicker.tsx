import { useCallback, useId, useRef, useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { TAG_NAME_LIMIT, type Tag } from "@/features/tasks";
import { Input } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ChoiceChips, useCloseOnOutsidePointer } from "./ChoiceChips";
import { creatableTagName, matchingTags } from "../model/tagChoice";

interface TaskTagPickerProps {
  tags: readonly Tag[];
  selected: readonly string[];
  onChange(ids: string[]): void;
  onCreate(name: string): Promise<Tag>;
  disabled?: boolean;
}

type Entry = { kind: "tag"; tag: Tag } | { kind: "create"; name: string };

/** The task's tags as removable chips, and a combobox to pick one of the account's or create one. */
export function TaskTagPicker({ tags, selected, onChange, onCreate, disabled = false }: TaskTagPickerProps) {
  const t = useTranslate();
  const listId = useId();
  const root = useRef<HTMLDivElement>(null);
  const [typed, setTyped] = useState("");
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  const [highlight, setHighlight] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const chosen = new Set(selected);
  const creatable = creatableTagName(tags, typed);
  const entries: Entry[] = [
    ...matchingTags(tags, typed).map((tag) => ({ kind: "tag" as const, tag })),
    ...(creatable ? [{ kind: "create" as const, name: creatable }] : []),
  ];

  useCloseOnOutsidePointer(root, open, close);

  const toggle = (id: string) =>
    onChange(chosen.has(id) ? selected.filter((entry) => entry !== id) : [...selected, id]);
  const choose = async (entry: Entry | undefined) => {
    if (!entry) return;
    setError(null);
    if (entry.kind === "tag") {
      toggle(entry.tag.id);
      return;
    }
    try {
      const tag = await onCreate(entry.name);
      if (!chosen.has(tag.id)) onChange([...selected, tag.id]);
      setTyped("");
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      if (!open) setOpen(true);
      else setHighlight((index) => Math.min(index + 1, entries.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight((index) => Math.max(index - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      void choose(entries[highlight]);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
      setTyped("");
    } else if (event.key === "Backspace" && typed === "" && selected.length > 0) {
      onChange(selected.slice(0, -1));
    }
  };

  const selectedTags = selected.flatMap((id) => tags.find((tag) => tag.id === id) ?? []);
  return (
    <div ref={root} className="relative flex flex-col gap-1.5" data-testid="task-tag-picker">
      <ChoiceChips
        label={t("taskDetail.tags")}
        disabled={disabled}
        chips={selectedTags.map((tag) => ({
          id: tag.id,
          label: tag.name,
          style: { backgroundColor: tag.color, color: "white" },
        }))}
        onRemove={toggle}
      />
      <Input
        role="combobox"
        aria-label={t("taskDetail.tags")}
        aria-expanded={open}
        aria-controls={listId}
        maxLength={TAG_NAME_LIMIT}
        disabled={disabled}
        placeholder={selected.length === 0 ? t("tasks.addOrSelectTag") : t("tasks.searchOrCreate")}
        value={typed}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setTyped(event.target.value);
          setHighlight(0);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
      />
      {open && !disabled ? (
        <ul
          id={listId}
          role="listbox"
          className="absolute top-full z-20 mt-1 max-h-48 w-full overflow-y-auto rounded-md border bg-card text-sm shadow-md"
        >
          {entries.length === 0 ? (
            <li className="px-2 py-1.5 text-muted-foreground">{t("tasks.emptyTagsCreate")}</li>
          ) : null}
          {entries.map((entry, index) => (
            <li
              key={entry.kind === "tag" ? entry.tag.id : "create"}
              role="option"
              aria-selected={entry.kind === "tag" && chosen.has(entry.tag.id)}
              className={mergeClassNames(
                "flex cursor-pointer items-center gap-2 px-2 py-1.5",
                index === highlight && "bg-accent",
              )}
              onMouseEnter={() => setHighlight(index)}
              onClick={() => void choose(entry)}
            >
              {entry.kind === "tag" ? (
                <>
                  <span className="size-2.5 rounded-full" style={{ backgroundColor: entry.tag.color }} aria-hidden />
                  {entry.tag.name}
                </>
              ) : (
                t("tasks.createTag", { name: entry.name })
              )}
            </li>
          ))}
        </ul>
      ) : null}
      {error ? (
        <p role="alert" className="text-xs text-destructive">
          {error}
        </p>
      ) : null}
    </div>
  );
}
