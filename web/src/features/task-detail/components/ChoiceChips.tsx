import { useEffect, type CSSProperties, type RefObject } from "react";
import { X } from "lucide-react";
import { useTranslate } from "@/platform/i18n/locale";

export interface Chip {
  id: string;
  label: string;
  style?: CSSProperties;
}

/** The chosen values of a picker, each removable unless the picker is disabled. */
export function ChoiceChips({
  label,
  chips,
  onRemove,
  disabled,
}: {
  label: string;
  chips: readonly Chip[];
  onRemove(id: string): void;
  disabled: boolean;
}) {
  const t = useTranslate();
  if (chips.length === 0) return null;
  return (
    <ul className="flex flex-wrap gap-1" aria-label={label}>
      {chips.map((chip) => (
        <li
          key={chip.id}
          className="flex items-center gap-1 rounded-full bg-secondary px-2 py-0.5 text-xs"
          style={chip.style}
        >
          {chip.label}
          {disabled ? null : (
            <button
              type="button"
              aria-label={t("taskDetail.removeChoice", { name: chip.label })}
              onClick={() => onRemove(chip.id)}
            >
              <X className="size-3" aria-hidden />
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

/** Closes an open list when the pointer goes down outside its picker. */
export function useCloseOnOutsidePointer(root: RefObject<HTMLElement | null>, open: boolean, close: () => void) {
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [root, open, close]);
}
