import { useEffect, useId, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Input } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { chosenSummary, matchingColumns } from "../model/memberRules";

export interface PermissionColumn {
  key: string;
  title: string;
  allowed: boolean;
}

interface ColumnPermissionSelectProps {
  label: string;
  columns: readonly PermissionColumn[] | null;
  disabled: boolean;
  onToggle(column: string, allowed: boolean): void;
}

/** The columns a member may move tasks into, picked from a searchable list; `columns` is null while loading. */
export function ColumnPermissionSelect({ label, columns, disabled, onToggle }: ColumnPermissionSelectProps) {
  const t = useTranslate();
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", closeOutside);
    return () => document.removeEventListener("pointerdown", closeOutside);
  }, [open]);
  const chosen = (columns ?? []).filter((column) => column.allowed).map((column) => column.title);
  const summary =
    columns === null
      ? t("projectMembers.columnsLoading")
      : chosenSummary(chosen) || t("projectMembers.noColumnAllowed");
  const shown = matchingColumns(columns ?? [], query);

  return (
    <div ref={root} className="relative flex flex-col gap-1">
      <span>{label}</span>
      <button
        type="button"
        role="combobox"
        aria-label={label}
        aria-expanded={open}
        aria-controls={listId}
        disabled={disabled || columns === null}
        className={mergeClassNames(
          "flex h-9 w-full items-center rounded-md border px-3 text-left text-sm disabled:opacity-50",
          chosen.length === 0 && "text-muted-foreground",
        )}
        onClick={() => setOpen((value) => !value)}
      >
        <span className="truncate">{summary}</span>
      </button>
      {open && !disabled ? (
        <div className="absolute top-full z-20 mt-1 w-full rounded-md border bg-card p-1 shadow-md">
          <Input
            aria-label={t("projectMembers.searchColumns")}
            placeholder={t("projectMembers.searchColumns")}
            value={query}
            autoFocus
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Escape") {
                event.stopPropagation();
                setOpen(false);
              }
            }}
          />
          <ul
            id={listId}
            role="listbox"
            aria-multiselectable
            aria-label={label}
            className="mt-1 max-h-48 overflow-y-auto"
          >
            {shown.length === 0 ? (
              <li className="px-2 py-1.5 text-muted-foreground">{t("projectMembers.noColumnFound")}</li>
            ) : null}
            {shown.map((column) => (
              <li
                key={column.key}
                role="option"
                aria-selected={column.allowed}
                className={mergeClassNames(
                  "cursor-pointer rounded px-2 py-1.5 hover:bg-accent",
                  column.allowed && "bg-secondary font-medium",
                )}
                onClick={() => onToggle(column.key, !column.allowed)}
              >
                {column.title}
              </li>
            ))}
          </ul>
        </div>
      ) : null}
    </div>
  );
}
