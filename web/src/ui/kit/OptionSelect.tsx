import { useState, type ComponentProps } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./Select";

export type SelectOption = { value: string; label: string; disabled?: boolean; lang?: string };

// The select primitive reserves the empty string; the prefix lets any text,
// the empty one included, be an option's value.
const OPTION_PREFIX = "option:";

export type OptionSelectProps = Omit<ComponentProps<typeof SelectTrigger>, "onChange"> & {
  value: string;
  onValueChange: (value: string) => void;
  options: SelectOption[];
  placeholder?: string;
  contentClassName?: string;
  disabled?: boolean;
};

export function OptionSelect({
  value,
  onValueChange,
  options,
  placeholder,
  contentClassName,
  disabled,
  ...triggerProps
}: OptionSelectProps) {
  const [trigger, setTrigger] = useState<HTMLButtonElement | null>(null);
  const known = options.some((option) => option.value === value);
  return (
    <Select
      value={known ? OPTION_PREFIX + value : ""}
      onValueChange={(next) => onValueChange(next.slice(OPTION_PREFIX.length))}
      disabled={disabled}
    >
      <SelectTrigger ref={setTrigger} {...triggerProps}>
        <SelectValue placeholder={placeholder} />
      </SelectTrigger>
      <SelectContent className={contentClassName} container={trigger?.ownerDocument.body}>
        {options.map((option) => (
          <SelectItem
            key={option.value}
            value={OPTION_PREFIX + option.value}
            disabled={option.disabled}
            lang={option.lang}
          >
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
