import { DropdownMenu as MenuPrimitive } from "radix-ui";
import { Check, ChevronDown } from "lucide-react";
import { Button } from "@/ui/kit/Button";

export interface MultiSelectProps {
  label: string;
  options: readonly { value: string; label: string }[];
  selected: readonly string[];
  onChange(values: string[]): void;
}

/** A button that opens a list of options to tick; its label counts the ticked ones. */
export function MultiSelect({ label, options, selected, onChange }: MultiSelectProps) {
  const toggle = (value: string) =>
    onChange(selected.includes(value) ? selected.filter((entry) => entry !== value) : [...selected, value]);
  return (
    <MenuPrimitive.Root>
      <MenuPrimitive.Trigger asChild>
        <Button size="sm" variant="outline" aria-label={label}>
          {label}
          {selected.length ? (
            <span className="rounded-full bg-primary/15 px-1.5 text-primary">{selected.length}</span>
          ) : null}
          <ChevronDown className="size-3.5" aria-hidden />
        </Button>
      </MenuPrimitive.Trigger>
      <MenuPrimitive.Portal>
        <MenuPrimitive.Content
          align="start"
          sideOffset={4}
          className="z-50 max-h-72 min-w-48 overflow-auto rounded-lg border border-border bg-popover p-1 text-sm shadow-md"
        >
          {options.map((option) => (
            <MenuPrimitive.CheckboxItem
              key={option.value}
              checked={selected.includes(option.value)}
              onCheckedChange={() => toggle(option.value)}
              onSelect={(event) => event.preventDefault()}
              className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 outline-none data-[highlighted]:bg-accent"
            >
              <span className="grid size-4 place-items-center">
                <MenuPrimitive.ItemIndicator>
                  <Check className="size-3.5" />
                </MenuPrimitive.ItemIndicator>
              </span>
              {option.label}
            </MenuPrimitive.CheckboxItem>
          ))}
        </MenuPrimitive.Content>
      </MenuPrimitive.Portal>
    </MenuPrimitive.Root>
  );
}
