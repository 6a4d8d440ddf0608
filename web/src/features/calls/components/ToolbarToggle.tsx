import type { ReactNode } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";

/** A pressed-while-on toolbar button titled by what pressing it does. */
export function ToolbarToggle({
  on,
  titles,
  icons,
  disabled = false,
  onToggle,
}: {
  on: boolean;
  /** The title while on, then while off. */
  titles: [string, string];
  icons: [ReactNode, ReactNode];
  disabled?: boolean;
  onToggle(ownerDocument: Document): void;
}) {
  const t = useTranslate();
  const title = t(on ? titles[0] : titles[1]);
  return (
    <Button
      size="icon"
      variant="secondary"
      aria-pressed={on}
      title={title}
      aria-label={title}
      disabled={disabled}
      onClick={(event) => onToggle(event.currentTarget.ownerDocument)}
    >
      {on ? icons[0] : icons[1]}
    </Button>
  );
}
