import { useCallback, useId, useRef, useState } from "react";
import { Input } from "@/ui/kit";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { ChoiceChips, useCloseOnOutsidePointer } from "./ChoiceChips";

export interface PickerOption {
  value: string;
  label: string;
  description?: string;
}

interface MultiPickerProps {
  label: string;
  options: readonly PickerOption[];
  selected: readonly string[];
  onChange(values: string[]): void;
  placeholder: string;
  emptyText: string;
  disabled?: boolean;
  /** The options shown for a search; default: label or description holds it. */
  search?: (query: string) => readonly PickerOption[];
  testId?: string;
  /** Marks for the persona's guide: the whole picker and its open list. */
  guide?: { picker: string; list: string };
}

function holds(option: PickerOption, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return !wanted || option.label.toLowerCase().includes(wanted) || !!option.description?.toLowerCase().includes(wanted);
}

/** Chips of the chosen values over a searchable list of the options. */
export function MultiPicker({
  label,
  options,
  selected,
  onChange,
  placeholder,
  emptyText,
  disabled = false,
  search,
  testId,
  guide,
}: MultiPickerProps) {
  const listId = useId();
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  const root = useRef<HTMLDivElement>(null);
  useCloseOnOutsidePointer(root, open, close);
  const chosen = new Set(selected);
  const shown = search ? search(query) : options.filter((option) => holds(option, query));
  const toggle = (value: string) =>
    onChange(chosen.has(value) ? selected.filter((entry) => entry !== value) : [...selected, value]);
  const labelOf = (value: string) => options.find((option) => option.value === value)?.label ?? value;

  return (
    <div ref={root} className="relative flex flex-col gap-1.5" data-testid={testId} data-tobbin-guide={guide?.picker}>
      <ChoiceChips
        label={label}
        disabled={disabled}
        chips={selected.map((value) => ({ id: value, label: labelOf(value) }))}
        onRemove={toggle}
      />
      <Input
        role="combobox"
        aria-label={label}
        aria-expanded={open}
        aria-controls={listId}
        placeholder={placeholder}
        value={query}
        disabled={disabled}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setQuery(event.target.value);
          setOpen(true);
        }}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.stopPropagation();
            setOpen(false);
          }
        }}
      />
      {open && !disabled ? (
        <ul
          id={listId}
          role="listbox"
          aria-multiselectable
          data-tobbin-guide={guide?.list}
          aria-label={label}
          className="absolute top-full z-20 mt-1 max-h-48 w-full overflow-y-auto rounded-md border bg-card text-sm shadow-md"
        >
          {shown.length === 0 ? <li className="px-2 py-1.5 text-muted-foreground">{emptyText}</li> : null}
          {shown.map((option) => (
            <li
              key={option.value}
              role="option"
              aria-selected={chosen.has(option.value)}
              className={mergeClassNames(
                "flex cursor-pointer flex-col px-2 py-1.5 hover:bg-accent",
                chosen.has(option.value) && "bg-secondary font-medium",
              )}
              onClick={() => toggle(option.value)}
            >
              <span>{option.label}</span>
              {option.description ? <span className="text-xs text-muted-foreground">{option.description}</span> : null}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
