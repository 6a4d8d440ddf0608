import { mergeClassNames } from "@/ui/mergeClassNames";

/** A row of tabs of which one is picked. */
export function SegmentTabs<V extends string>({
  options,
  value,
  onChange,
  className,
}: {
  options: readonly { value: V; label: string }[];
  value: V;
  onChange(value: V): void;
  className?: string;
}) {
  return (
    <div role="tablist" className={mergeClassNames("flex gap-1 text-sm", className)}>
      {options.map((option) => (
        <button
          key={option.value}
          role="tab"
          type="button"
          aria-selected={value === option.value}
          onClick={() => onChange(option.value)}
          className={mergeClassNames(
            "rounded-md px-3 py-1",
            value === option.value ? "bg-secondary font-medium" : "hover:bg-accent",
          )}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
